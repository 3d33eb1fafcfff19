#include "ui/mainwindow.h"

#include "app/screenmetrics.h"
#include "ui/home/homeview.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>

namespace tivra::ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString());
    auto* home = new home::HomeView(this);
    setCentralWidget(home);

    QMenu* appMenu = menuBar()->addMenu(QStringLiteral("Tivra Note"));
    appMenu->addAction(QStringLiteral("Quit Tivra Note"), QKeySequence::Quit, qApp, &QApplication::quit);

    // Open at most of the visible frame, centred, within the home screen's limits.
    const QSize screen = app::ScreenMetrics::visibleSize();
    const QSize wanted = (QSizeF(screen) * 0.85).toSize().expandedTo(home->minimumSize()).boundedTo(screen);
    resize(wanted);
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), wanted);
        frame.moveCenter(primary->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace tivra::ui

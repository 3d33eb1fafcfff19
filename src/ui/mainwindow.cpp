#include "ui/mainwindow.h"

#include "ui/home/homeview.h"

#include <QApplication>
#include <QMenuBar>

namespace tivra::ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString());
    setCentralWidget(new home::HomeView(this));

    QMenu* appMenu = menuBar()->addMenu(QStringLiteral("Tivra Note"));
    appMenu->addAction(QStringLiteral("Quit Tivra Note"), QKeySequence::Quit, qApp, &QApplication::quit);
}

} // namespace tivra::ui

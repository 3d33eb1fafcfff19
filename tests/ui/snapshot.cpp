// Draws the main window into a PNG, for looking at the window by eye (not a test).
// Usage: tivra_ui_snapshot OUT.png [dark] [note] [prompt] [settings] [loading]
#include "app/statevalue.h"
#include "ui/home/homeview.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 2)
        return 2;
    if (args.contains(QStringLiteral("dark"))) {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x26));
        dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
        dark.setColor(QPalette::Base, QColor(0x1C, 0x1C, 0x1E));
        dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
        dark.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3C));
        dark.setColor(QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0));
        QApplication::setPalette(dark);
    }
    auto& state = tivra::app::StateValue::shared();
    if (args.contains(QStringLiteral("note")))
        state.setSelectedNotes(tivra::data::Note{QStringLiteral("A"), QStringLiteral("Groceries"),
                                                 QStringLiteral("2024-05-01 10:00:00 +0000"), QString(),
                                                 QStringLiteral("quick_notes"), QString()});
    if (args.contains(QStringLiteral("settings")))
        state.setIsSettingOpen(true);
    if (args.contains(QStringLiteral("loading")))
        state.setIsLoading(true);
    tivra::ui::MainWindow window;
    window.show();
    if (args.contains(QStringLiteral("prompt")))
        state.setShowEnterNoteName(true);
    QTimer::singleShot(800, [&] {
        // The whole screen, so popovers show too.
        QPixmap shot = window.screen()->grabWindow(0);
        if (shot.isNull() || shot.toImage().allGray())
            shot = window.grab();
        shot.save(args.at(1));
        application.quit();
    });
    return QApplication::exec();
}

// Draws the main window into a PNG, for looking at the window by eye (not a test).
// Usage: tivra_ui_snapshot OUT.png [dark] [note] [prompt] [settings] [loading] [sample] [menu] [search]
// [choose]
//   sample: a few folders and notes in a temporary TIVRA_NOTE_HOME, shown once the first load is done
//   menu:   with sample, opens the first folder's rename/delete menu
//   search: with sample, types a search so the results popover opens
//   choose: with search, chooses the first result (its folder and row selected)
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/noteslsmanager.h"
#include "ui/home/homeview.h"
#include "ui/home/mycustomsidebar.h"
#include "ui/home/notesearchfield.h"
#include "ui/home/splitviewbutton.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace tivra;

namespace {

// Fills the profile with folders and notes and returns only after each add has called back. main()
// sets TIVRA_NOTE_HOME before calling this, since this is its first use of the shared settings and
// managers.
void addSample() {
    core::Settings::shared().setUserID(QStringLiteral("sample-user"));
    const QList<data::FolderModel> folders{
        {QStringLiteral("F1"), QString(), QStringLiteral("Recipes"), QStringLiteral("2024-05-01T10:00:00Z")},
        {QStringLiteral("F2"), QString(), QStringLiteral("Work"), QStringLiteral("2024-05-02T10:00:00Z")},
        {QStringLiteral("F3"), QString(), QStringLiteral("Travel plans for the summer"),
         QStringLiteral("2024-05-03T10:00:00Z")},
    };
    const auto note = [](const char* id, const char* title, const char* date, const char* content,
                         const char* folder) {
        return data::Note{QString::fromUtf8(id),      QString::fromUtf8(title),  QString::fromUtf8(date),
                          QString::fromUtf8(content), QString::fromUtf8(folder), QString()};
    };
    // The titles of A and E both begin with "Gro", the start of the text main() types for
    // "search", and the two notes lie in different folders, quick_notes and F2.
    const QList<data::Note> notes{
        note("A", "Groceries", "2024-05-01 10:00:00 +0000", "<p>Milk, eggs and bread</p>", "quick_notes"),
        note("B", "Ideas", "2024-05-02 11:30:00 +0000", "<p>A garden by the window</p>", "quick_notes"),
        note("C", "Meeting notes with a rather long title", "2024-05-03 09:15:00 +0000", "<p>Agenda</p>",
             "quick_notes"),
        note("D", "Pancakes", "2024-05-04 08:00:00 +0000", "<p>Flour, milk</p>", "F1"),
        note("E", "Grocery budget", "2024-05-05 08:00:00 +0000", "", "F2"),
    };
    // Three folders and five notes make 8. The full count is set before the first add starts, so
    // an early callback cannot bring it to zero while others are still to come.
    int pending = int(folders.size() + notes.size());
    QEventLoop loop;
    // Generic in its argument, so one lambda serves both managers. It holds `pending` and `loop`
    // by reference, which is sound because this function does not return before the last callback
    // has quit the loop.
    const auto done = [&](const auto&) {
        if (--pending == 0)
            loop.quit();
    };
    core::performOnMain([&] {
        for (const data::FolderModel& folder : folders)
            data::FolderLSManager::shared().addFolder(folder, false, done);
        for (const data::Note& n : notes)
            data::NotesLSManager::shared().addNote(n, false, done);
    });
    // A quit() before exec() has no effect, so the last callback has to arrive while the loop
    // runs. An add that never calls back would keep the tool here.
    loop.exec();
}

// Waits for both flags, since "not loading" alone does not say that a fetch has completed.
// WaitForMoreEvents sleeps until something arrives instead of spinning, and the flags are read
// again after each round.
void waitForFirstLoad(app::StateValue& state) {
    while (state.library().isLoading() || !state.library().noteFetchCompleted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    // args.at(1) is the output path, used when the picture is saved. Without it the tool ends with
    // code 2 before opening a window.
    if (args.size() < 2)
        return 2;
    // Set before the window is built, so its widgets start out with these colours.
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
    const bool sample = args.contains(QStringLiteral("sample"));
    // Declared ahead of the window, so the folder is deleted only after the window is destroyed at
    // the end of main().
    QTemporaryDir home;
    if (sample) {
        qputenv("TIVRA_NOTE_HOME", home.path().toLocal8Bit());
        addSample();
        // Searching is what a returning user does: the first-run lock prompt was answered.
        if (args.contains(QStringLiteral("search")))
            core::Settings::shared().setValue(core::SettingsKey::privacyPromptShown, true);
    }
    auto& state = app::StateValue::shared();
    if (sample)
        waitForFirstLoad(state);
    // The ID matches sample note A, so with "sample" the selection points at a stored note. The
    // content is left empty here.
    if (args.contains(QStringLiteral("note"))) {
        const data::Note groceries{
            QStringLiteral("A"), QStringLiteral("Groceries"),   QStringLiteral("2024-05-01 10:00:00 +0000"),
            QString(),           QStringLiteral("quick_notes"), QString()};
        state.setSelectedNotes(groceries);
        state.setCurrentSelectedNote(groceries.id);
    }
    if (args.contains(QStringLiteral("settings")))
        state.setIsSettingOpen(true);
    if (args.contains(QStringLiteral("loading")))
        state.library().setIsLoading(true);
    ui::MainWindow window;
    window.show();
    if (args.contains(QStringLiteral("prompt")))
        state.setShowEnterNoteName(true);
    // The three timers start together: the menu or search opens at 300 ms, a result is chosen at
    // 700 ms, and the picture is taken at 1000 ms. That leaves the search 400 ms to find its
    // results and the choice 300 ms to be drawn.
    QTimer::singleShot(300, [&] {
        if (sample && args.contains(QStringLiteral("menu"))) {
            auto* sidebar = window.findChild<ui::home::MyCustomSideBar*>();
            if (sidebar && !sidebar->folderRows().isEmpty())
                sidebar->folderRows().first()->setShowPopOver(true);
        }
        if (sample && args.contains(QStringLiteral("search"))) {
            if (auto* search = window.findChild<ui::home::NoteSearchField*>())
                search->lineEdit()->setText(QStringLiteral("gro"));
        }
    });
    QTimer::singleShot(700, [&] {
        if (sample && args.contains(QStringLiteral("search")) && args.contains(QStringLiteral("choose"))) {
            if (auto* search = window.findChild<ui::home::NoteSearchField*>())
                search->choose(0);
        }
    });
    QTimer::singleShot(1000, [&] {
        // The whole screen, so popovers show too.
        QPixmap shot = window.screen()->grabWindow(0);
        // Some platforms give no screen picture, or a blank one. allGray() is true when red, green
        // and blue are equal in every pixel, as in an all-black picture. The window then draws
        // itself, without popovers that are windows of their own.
        if (shot.isNull() || shot.toImage().allGray())
            shot = window.grab();
        // QPixmap takes the image format from the file name's suffix.
        shot.save(args.at(1));
        application.quit();
    });
    return QApplication::exec();
}

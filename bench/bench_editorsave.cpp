// Saving on every keystroke in a 1 MB note, over the profile in TIVRA_NOTE_HOME (see
// bench_makestore), with cloud sync off. Usage: bench_editorsave [NOTE_BYTES] [KEYSTROKES]
//   (defaults: one open note of 1 MB, 200 keystrokes)
//
// Each keystroke runs what the editor screen runs on the main thread when the page reports an
// edit: the new content goes into the shared selected note and one save is queued through the
// note repository; then the main thread handles what follows (the save, the lists' catch-up in
// the shared state, the sidebar and the notes list shown beside the editor).
// Prints "key value" lines: main_thread_p99_ms and main_thread_median_ms per keystroke,
// durable_write_ms (median time from a save to its report of success), raw_update_ms (median of
// one plain SQLite UPDATE of the note's row on the store's own connection, writing the content
// one character longer as a keystroke does, run between the saves, for reference).
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/lsmanager.h"
#include "data/newrecord.h"
#include "data/note.h"
#include "data/noteslsmanager.h"
#include "timedapplication.h"
#include "ui/editor/notecontentsaver.h"
#include "ui/home/allfilesscreen.h"
#include "ui/home/mycustomsidebar.h"

#include <QApplication>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

using namespace tivra;

namespace {

using bench::TimedApplication;

double percentile(QList<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.at(std::min(qsizetype(values.size() * p), values.size() - 1));
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    const int noteBytes = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int keystrokes = argc > 2 ? std::atoi(argv[2]) : 200;
    core::Settings::shared().setCloudSyncActive(false);

    data::Note open{data::NewRecord::identifier(),
                    QStringLiteral("Big note"),
                    QStringLiteral("2024-06-01 09:00:00 +0000"),
                    QStringLiteral("<div>") + QString(noteBytes, QLatin1Char('y')) + QStringLiteral("</div>"),
                    QStringLiteral("quick_notes"),
                    QString()};
    bool added = false;
    core::performOnMain(
        [&] { data::NotesLSManager::shared().addNote(open, false, [&](const auto&) { added = true; }); });
    while (!added)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    app::StateValue& state = app::StateValue::shared();
    while (state.library().isLoading() || !state.library().noteFetchCompleted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.setSelectedNotes(open);
    // The lists beside the editor, showing the open note's folder, as in the window.
    state.setSelectedFolder(data::FolderModel::quickNotes(QString()));
    ui::home::MyCustomSideBar sidebar(state);
    ui::home::AllFilesScreen list(state);
    sidebar.show();
    list.show();
    // The first paint of the lists and whatever else the start queued are done before the first
    // keystroke, which would otherwise be charged with them.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    ui::editor::NoteContentSaver saver;
    int completed = 0;
    QObject::connect(&saver, &ui::editor::NoteContentSaver::saveCompleted, &saver, [&] { ++completed; });
    QObject::connect(&saver, &ui::editor::NoteContentSaver::saveFailed, &saver, [&] {
        std::fprintf(stderr, "save failed\n");
        ++completed;
    });

    // The reference: one plain UPDATE of the same row on the store's own connection, writing what
    // a keystroke writes (the content one character longer than stored), run after every fourth
    // save so that both see the same machine.
    sqlite3* db = data::LSManager::shared().viewContext().handle();
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE NoteListCD SET content = ? WHERE id = ?", -1, &update, nullptr);
    const QByteArray id = open.id.toUtf8();
    QList<double> raw;

    QList<double> mainThread;
    QList<double> durable;
    for (int i = 0; i < keystrokes; ++i) {
        application.busy = 0;
        QElapsedTimer timer;
        timer.start();
        data::Note note = state.selectedNotes();
        note.content.insert(note.content.size() - 6, QLatin1Char('a' + i % 26));
        state.setSelectedNotes(note);
        saver.save(state.selectedNotes());
        const double direct = timer.nsecsElapsed() / 1e6;
        while (completed <= i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        durable << timer.nsecsElapsed() / 1e6;
        // What the change announcement asks of the main thread afterwards.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        mainThread << direct + application.busy;

        if (i % 4 == 3) {
            data::LSManager::shared().viewContext().waitForWriter();
            QByteArray content = state.selectedNotes().content.toUtf8();
            content.insert(content.size() - 6, 'z');
            QElapsedTimer rawTimer;
            rawTimer.start();
            sqlite3_bind_text(update, 1, content.constData(), int(content.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(update, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_step(update);
            sqlite3_reset(update);
            raw << rawTimer.nsecsElapsed() / 1e6;
        }
    }
    sqlite3_finalize(update);

    std::printf(
        "main_thread_p99_ms %.2f\nmain_thread_median_ms %.2f\ndurable_write_ms %.2f\nraw_update_ms %.2f\n",
        percentile(mainThread, 0.99), percentile(mainThread, 0.5), percentile(durable, 0.5),
        percentile(raw, 0.5));
    return 0;
}

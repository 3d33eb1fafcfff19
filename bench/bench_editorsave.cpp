// Saving on every keystroke: main-thread time per keystroke save of a 1 MB note in a store of
// 100,000 notes. Usage: bench_editorsave [NOTES] [NOTE_BYTES] [KEYSTROKES]
//   (defaults: 100000 notes of 2000 bytes, one open note of 1 MB, 200 keystrokes)
//
// Each keystroke runs what the editor screen runs on the main thread when the page reports an
// edit: the new content goes into the shared selected note, and one save is queued through the
// note repository and completed. The time is measured from the report until the save completes.
#include "app/statevalue.h"
#include "data/lsmanager.h"
#include "data/newrecord.h"
#include "data/note.h"
#include "ui/editor/notecontentsaver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include "benchstore.h"

using namespace tivra;

namespace {

void fill(int count, int contentBytes, const data::Note& open) {
    bench::BenchStore store;
    const QByteArray content = "<div>" + QByteArray(contentBytes, 'x') + "</div>";
    for (int i = 0; i < count; ++i)
        store.add(content, "2024-05-02 10:00:00 +0000", "quick_notes", data::NewRecord::identifier().toUtf8(),
                  QStringLiteral("Note %1").arg(i).toUtf8());
    store.add(open.content.toUtf8(), open.createdDate.toUtf8(), "quick_notes", open.id.toUtf8(), open.title.toUtf8());
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("TIVRA_NOTE_HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int noteBytes = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int keystrokes = argc > 3 ? std::atoi(argv[3]) : 200;

    data::Note open{data::NewRecord::identifier(), QStringLiteral("Big note"), QStringLiteral("2024-06-01 09:00:00 +0000"),
                    QStringLiteral("<div>") + QString(noteBytes, QLatin1Char('y')) + QStringLiteral("</div>"),
                    QStringLiteral("quick_notes"), QString()};
    fill(count, 2000, open);
    std::printf("%d notes of 2000 bytes and one open note of %d bytes\n", count, noteBytes);

    app::StateValue& state = app::StateValue::shared();
    while (state.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.setSelectedNotes(open);

    ui::editor::NoteContentSaver saver;
    int completed = 0;
    QObject::connect(&saver, &ui::editor::NoteContentSaver::saveCompleted, &saver, [&] { ++completed; });
    QObject::connect(&saver, &ui::editor::NoteContentSaver::saveFailed, &saver, [&] {
        std::fprintf(stderr, "save failed\n");
        ++completed;
    });

    QList<double> times;
    QList<double> saveTimes;
    for (int i = 0; i < keystrokes; ++i) {
        QElapsedTimer timer;
        timer.start();
        data::Note note = state.selectedNotes();
        note.content.insert(note.content.size() - 6, QLatin1Char('a' + i % 26));
        state.setSelectedNotes(note);
        saver.save(state.selectedNotes());
        while (completed <= i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        saveTimes << timer.nsecsElapsed() / 1e6;
        // The shared state's reload that the change notification asks for runs on the main thread too.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        times << timer.nsecsElapsed() / 1e6;
    }
    auto report = [keystrokes](const char* what, QList<double> values) {
        std::sort(values.begin(), values.end());
        double total = 0;
        for (double t : values)
            total += t;
        std::printf("%s: median %.2f ms, p95 %.2f ms, max %.2f ms, mean %.2f ms (%d keystrokes)\n", what,
                    values.at(values.size() / 2), values.at(int(values.size() * 0.95)), values.last(),
                    total / values.size(), keystrokes);
    };
    report("save until its completion", saveTimes);
    report("save and the note-list reload it triggers", times);
    return 0;
}

// Typing into the note search with many notes: how long the window waits per keystroke.
// Usage: bench_search [NOTES] [CONTENT_BYTES]   (defaults: 100000 notes of 2000 bytes)
//
// Prints, for the same queries, the main-thread time of a repository search (what a keystroke
// would cost if it searched on the main thread), then types a query into the search field one
// character every 30 ms while a 5 ms heartbeat measures the longest gap of the event loop, and
// checks that the result finally shown is the one of the last query.
#include "app/statevalue.h"
#include "benchstore.h"
#include "core/mainqueue.h"
#include "data/lsmanager.h"
#include "data/newrecord.h"
#include "data/noteslsmanager.h"
#include "ui/home/notesearchfield.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace tivra;

namespace {

qint64 mainThreadSearch(const QString& query, qsizetype* found) {
    QElapsedTimer timer;
    bool done = false;
    timer.start();
    core::performOnMain([&] {
        data::NotesLSManager::shared().searchNotes(query, [&](const data::Result<QList<data::Note>>& result) {
            *found = result.isSuccess() ? result.value().size() : -1;
            done = true;
        });
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return timer.elapsed();
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int contentBytes = argc > 2 ? std::atoi(argv[2]) : 2000;
    QTemporaryDir home;
    qputenv("TIVRA_NOTE_HOME", home.path().toLocal8Bit());
    bench::BenchStore::fillMixed(count, contentBytes);
    std::printf("%d notes of %d bytes\n\n", count, contentBytes);

    const QString typed = QStringLiteral("Note number 9999");
    std::printf("Searching on the main thread (the window waits this long per keystroke):\n");
    for (int length = 3; length <= typed.size(); length += 4) {
        qsizetype found = 0;
        const qint64 ms = mainThreadSearch(typed.left(length), &found);
        std::printf("  %-18s %6lld ms  %lld notes\n", qPrintable('"' + typed.left(length) + '"'), ms,
                    qint64(found));
    }

    app::StateValue state;
    while (state.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ui::home::NoteSearchField field(state, data::LSManager::storePath());
    field.show();

    // The heartbeat: the longest time the event loop could not run a 5 ms timer.
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = clock.elapsed();
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastBeat);
        lastBeat = now;
    });

    int applied = 0;
    qint64 finalApplied = -1;
    QObject::connect(&field, &ui::home::NoteSearchField::resultsApplied, [&] {
        ++applied;
        if (field.appliedQuery() == typed)
            finalApplied = clock.elapsed();
    });

    int typedSoFar = 0;
    qint64 longestKeystroke = 0;
    qint64 lastKeystroke = 0;
    QTimer typist;
    typist.setInterval(30);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        QElapsedTimer keystroke;
        keystroke.start();
        field.lineEdit()->insert(typed.mid(typedSoFar++, 1));
        longestKeystroke = std::max(longestKeystroke, keystroke.elapsed());
        lastKeystroke = clock.elapsed();
        if (typedSoFar == typed.size())
            typist.stop();
    });
    heartbeat.start();
    typist.start();
    while (finalApplied < 0 || typist.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Keep the loop running a little: a late, older result must not replace the final one.
    const qint64 settle = clock.elapsed() + 500;
    while (clock.elapsed() < settle)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    heartbeat.stop();

    std::printf("\nTyping \"%s\" into the search field, one character every 30 ms:\n", qPrintable(typed));
    std::printf("  searches started %llu, results applied %d\n", static_cast<unsigned long long>(field.searchesStarted()),
                applied);
    std::printf("  longest keystroke on the main thread: %lld ms\n", longestKeystroke);
    std::printf("  longest event-loop gap while typing and searching: %lld ms\n", longestGap);
    std::printf("  final result shown %lld ms after the last keystroke: \"%s\", %lld notes\n",
                finalApplied - lastKeystroke, qPrintable(field.appliedQuery()), qint64(field.searchList().size()));
    const bool ok = field.appliedQuery() == typed && field.searchText() == typed;
    std::printf("  the last query's result stayed: %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}

// Loads a store of many notes the way the app does at start, and times each step.
// Usage: bench_loadnotes [NOTES] [CONTENT_BYTES]   (defaults: 100000 notes of 2000 bytes)
#include "app/notelibrary.h"
#include "benchstore.h"
#include "core/mainqueue.h"
#include "data/folderlsmanager.h"
#include "data/lsmanager.h"
#include "data/newrecord.h"
#include "data/noteslsmanager.h"
#include "data/recentlydeleted.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace tivra;

namespace {

// Starts an asynchronous operation through the main queue and runs this thread's event loop until
// its callback sets the flag. The flag is a local captured by reference, so the function must not
// return before the callback has run. The result is wall time in whole milliseconds and includes
// the event handling in between.
template <typename Start> qint64 timed(Start start) {
    QElapsedTimer timer;
    bool done = false;
    timer.start();
    core::performOnMain([&] { start(done); });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return timer.elapsed();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int contentBytes = argc > 2 ? std::atoi(argv[2]) : 2000;
    QTemporaryDir home;
    // Must come before the first use of the store, so that the run fills the temporary directory
    // rather than the user's own profile.
    qputenv("TIVRA_NOTE_HOME", home.path().toLocal8Bit());

    QElapsedTimer timer;
    timer.start();
    bench::BenchStore::fillMixed(count, contentBytes);
    std::printf("fill %d notes of %d bytes: %lld ms\n", count, contentBytes, timer.elapsed());

    const qint64 fetch = timed([](bool& done) {
        data::NotesLSManager::shared().fetchAllNotes([&done](const auto&) { done = true; });
    });
    std::printf("fetchAllNotes: %lld ms\n", fetch);

    const qint64 search = timed([](bool& done) {
        data::NotesLSManager::shared().searchNotes(QStringLiteral("NUMBER 9999"),
                                                   [&done](const auto&) { done = true; });
    });
    std::printf("searchNotes (titles only): %lld ms\n", search);

    timer.restart();
    // Built here rather than taken from a shared instance, so that its construction and first load
    // fall inside the timing. The fetch and the search have already read the same store by now.
    app::NoteLibrary state(data::FolderLSManager::shared(), data::NotesLSManager::shared(),
                           data::RecentlyDeleted::shared());
    while (state.isLoading() || !state.noteFetchCompleted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("StateValue first load (fetch + sort + publish): %lld ms, %lld notes\n", timer.elapsed(),
                qint64(state.notesList().size()));
    return 0;
}

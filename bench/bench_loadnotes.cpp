// Loads a store of many notes the way the app does at start, and times each step.
// Usage: bench_loadnotes [NOTES] [CONTENT_BYTES]   (defaults: 100000 notes of 2000 bytes)
#include "app/statevalue.h"
#include "core/mainqueue.h"
#include "data/lsmanager.h"
#include "data/newrecord.h"
#include "data/noteslsmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <sqlite3.h>

using namespace tivra;

namespace {

void fill(int count, int contentBytes) {
    sqlite3* db = data::LSManager::shared().viewContext().handle();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO NoteListCD (content, createdAt, folderId, id, title) VALUES (?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    const QByteArray content = "<p>" + QByteArray(contentBytes, 'x') + "</p>";
    const QDateTime start = QDateTime::fromString("2020-01-01T00:00:00Z", Qt::ISODate);
    for (int i = 0; i < count; ++i) {
        const QByteArray date = data::NewRecord::noteDate(start.addSecs(i * 37 % 86400000)).toUtf8();
        const QByteArray id = data::NewRecord::identifier().toUtf8();
        const QByteArray title = QStringLiteral("Note number %1 about things").arg(i).toUtf8();
        const QByteArray folder = i % 10 == 0 ? QByteArray("quick_notes") : "F" + QByteArray::number(i % 50);
        sqlite3_bind_text(insert, 1, content.constData(), int(content.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, folder.constData(), int(folder.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

template <typename Start>
qint64 timed(Start start) {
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
    qputenv("TIVRA_NOTE_HOME", home.path().toLocal8Bit());

    QElapsedTimer timer;
    timer.start();
    fill(count, contentBytes);
    std::printf("fill %d notes of %d bytes: %lld ms\n", count, contentBytes, timer.elapsed());

    const qint64 fetch = timed([](bool& done) {
        data::NotesLSManager::shared().fetchAllNotes([&done](const auto&) { done = true; });
    });
    std::printf("fetchAllNotes: %lld ms\n", fetch);

    const qint64 search = timed([](bool& done) {
        data::NotesLSManager::shared().searchNotes(QStringLiteral("NUMBER 9999"), [&done](const auto&) { done = true; });
    });
    std::printf("searchNotes (titles only): %lld ms\n", search);

    timer.restart();
    app::StateValue state;
    while (state.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("StateValue first load (fetch + sort + publish): %lld ms, %lld notes\n", timer.elapsed(),
                qint64(state.notesList().size()));
    return 0;
}

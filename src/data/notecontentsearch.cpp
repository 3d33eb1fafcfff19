/*
 * Runs content searches and index catch-ups as tasks on one worker, over a single SQLite
 * connection that the first task needing it opens and later ones reuse. A search opens the store,
 * catches the index up, queries it and posts the result to the main queue. Between searches, a
 * timer restarted by note changes queues catch-ups that never build a missing index. Both kinds of
 * task ask the worker whether their ticket is superseded, and stop early if so.
 */
#include "data/notecontentsearch.h"

#include "core/mainqueue.h"
#include "data/notecontentindex.h"
#include "data/noteslsmanager.h"

#include <QTimer>

#include <sqlite3.h>

namespace tivra::data {

NoteContentSearch::NoteContentSearch(const QString& storePath) : m_storePath(storePath) {}

// The order matters: without the timer no new catch-up can be queued, and the worker is stopped
// before the connection its tasks use is closed.
NoteContentSearch::~NoteContentSearch() {
    m_idle.reset();
    m_worker.stop();
    if (m_db)
        sqlite3_close(m_db);
}

quint64 NoteContentSearch::search(const QString& query, core::Completion<QList<NoteSearchHit>> completion,
                                  Progress progress) {
    return m_worker.start([this, query, completion = std::move(completion), progress = std::move(progress)](
                              quint64 ticket) { run(ticket, query, completion, progress); });
}

void NoteContentSearch::catchUpWhenIdle(int idleMilliseconds, const NotesLSManager& notes) {
    if (!m_idle) {
        m_idle = std::make_unique<QTimer>();
        QObject::connect(m_idle.get(), &QTimer::timeout, [this] {
            // Keeps at most one catch-up waiting, however often the timer fires.
            if (m_catchUpQueued.exchange(true))
                return;
            // Behind the searches started so far; any search started after it makes it give way.
            m_worker.startBehind([this](quint64 ticket) {
                // Cleared before the work rather than after it, so a timeout during this catch-up
                // can queue another for changes it may miss.
                m_catchUpQueued = false;
                core::Error failure;
                // A failure here shows with the next search, which catches up again.
                if (open(&failure))
                    NoteContentIndex::catchUp(
                        m_db, {}, [this, ticket] { return m_worker.superseded(ticket); }, &failure, false);
            });
        });
        // A change of this program's own starts the idle time again, so typing never waits for it.
        QTimer* timer = m_idle.get();
        // Starting a running timer begins its interval afresh: with 2000 ms, a change at 1500 ms
        // moves the timeout to 3500 ms. The timer is also the connections' context, so they end
        // with it.
        const auto restart = [timer] { timer->start(); };
        QObject::connect(&notes, &NotesLSManager::notesAdded, timer, restart);
        QObject::connect(&notes, &NotesLSManager::notesChanged, timer, restart);
        QObject::connect(&notes, &NotesLSManager::notesRemoved, timer, restart);
    }
    m_idle->start(idleMilliseconds);
}

bool NoteContentSearch::open(core::Error* failure) {
    if (m_db)
        return true;
    sqlite3* db = nullptr;
    // Without the create flag, a missing store is an error instead of a new empty file.
    const int rc = sqlite3_open_v2(m_storePath.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *failure = core::Error{QStringLiteral("SQLite"),
                               rc,
                               QStringLiteral("The store could not be opened for searching: ") +
                                   QString::fromUtf8(sqlite3_errstr(rc)),
                               {}};
        // SQLite usually hands back a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    if (!NoteContentIndex::attach(db, failure)) {
        sqlite3_close(db);
        return false;
    }
    // Set only once attaching has succeeded, so after a failure the next task tries again from the
    // start.
    m_db = db;
    return true;
}

void NoteContentSearch::run(quint64 ticket, const QString& query,
                            const core::Completion<QList<NoteSearchHit>>& completion,
                            const Progress& report) {
    const auto superseded = [this, ticket] { return m_worker.superseded(ticket); };
    core::Error failure;
    QList<NoteSearchHit> hits;
    bool ok = open(&failure);
    if (ok) {
        NoteContentIndex::Progress progress;
        if (report) {
            progress = [report](qint64 done, qint64 total) {
                core::performOnMain([report, done, total] { report(done, total); });
            };
        }
        ok = NoteContentIndex::catchUp(m_db, progress, superseded, &failure);
        if (!ok && superseded())
            return; // the newer search carries on from here
        if (ok)
            ok = NoteContentIndex::search(m_db, query, &hits, &failure);
    }
    // A superseded search ends without calling its completion, for success or failure.
    if (superseded())
        return;
    // Handed over in the order the searches ran, which is the order they were started.
    if (ok) {
        core::performOnMain([completion, hits = std::move(hits)] {
            completion(core::Result<QList<NoteSearchHit>>::success(hits));
        });
    } else {
        core::performOnMain(
            [completion, failure] { completion(core::Result<QList<NoteSearchHit>>::failure(failure)); });
    }
}

} // namespace tivra::data

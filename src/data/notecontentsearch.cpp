#include "data/notecontentsearch.h"

#include "core/mainqueue.h"
#include "core/notificationcenter.h"
#include "data/notecontentindex.h"

#include <QTimer>

#include <sqlite3.h>

namespace tivra::data {

NoteContentSearch::NoteContentSearch(const QString& storePath) : m_storePath(storePath) {
    m_worker = std::thread([this] { run(); });
}

NoteContentSearch::~NoteContentSearch() {
    m_idle.reset();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        // Lets a running step stop at its next check.
        m_latest.store(m_nextTicket + 1, std::memory_order_relaxed);
    }
    m_wake.notify_one();
    m_worker.join();
    if (m_db)
        sqlite3_close(m_db);
}

quint64 NoteContentSearch::search(const QString& query, Completion<QList<NoteSearchHit>> completion,
                                  Progress progress) {
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        ticket = ++m_nextTicket;
        m_latest.store(ticket, std::memory_order_relaxed);
        m_queue.push_back(Job{ticket, query, std::move(completion), std::move(progress)});
    }
    m_wake.notify_one();
    return ticket;
}

void NoteContentSearch::catchUpWhenIdle(int idleMilliseconds) {
    if (!m_idle) {
        m_idle = std::make_unique<QTimer>();
        QObject::connect(m_idle.get(), &QTimer::timeout, [this] {
            std::lock_guard lock(m_mutex);
            if (m_catchUpQueued)
                return;
            m_catchUpQueued = true;
            // Ticketed as the latest search: any search started after it makes it give way.
            m_queue.push_back(Job{m_latest.load(std::memory_order_relaxed), QString(), {}, {}, true});
            m_wake.notify_one();
        });
        // A change of this program's own starts the idle time again, so typing never waits for it.
        for (const QString& name : {core::Notification::newNoteAdded, core::Notification::noteModified,
                                    core::Notification::noteRemoved}) {
            core::NotificationCenter::defaultCenter().addObserver(name, m_idle.get(),
                                                                  [timer = m_idle.get()](const QVariantMap&) { timer->start(); });
        }
    }
    m_idle->start(idleMilliseconds);
}

bool NoteContentSearch::open(core::Error* failure) {
    if (m_db)
        return true;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(m_storePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        *failure = core::Error{QStringLiteral("SQLite"), rc,
                               QStringLiteral("The store could not be opened for searching: ") +
                                   QString::fromUtf8(sqlite3_errstr(rc)),
                               {}};
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    if (!NoteContentIndex::attach(db, failure)) {
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    return true;
}

void NoteContentSearch::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (job.catchUpOnly) {
            {
                std::lock_guard lock(m_mutex);
                m_catchUpQueued = false;
            }
            core::Error failure;
            // A failure here shows with the next search, which catches up again.
            if (!superseded(job.ticket) && open(&failure))
                NoteContentIndex::catchUp(m_db, {}, [this, ticket = job.ticket] { return superseded(ticket); }, &failure,
                                          false);
            continue;
        }
        if (superseded(job.ticket))
            continue;
        core::Error failure;
        QList<NoteSearchHit> hits;
        bool ok = open(&failure);
        if (ok) {
            const quint64 ticket = job.ticket;
            NoteContentIndex::Progress progress;
            if (job.progress) {
                progress = [report = job.progress](qint64 done, qint64 total) {
                    core::performOnMain([report, done, total] { report(done, total); });
                };
            }
            ok = NoteContentIndex::catchUp(m_db, progress, [this, ticket] { return superseded(ticket); }, &failure);
            if (!ok && superseded(ticket))
                continue; // the newer search carries on from here
            if (ok)
                ok = NoteContentIndex::search(m_db, job.query, &hits, &failure);
        }
        if (superseded(job.ticket))
            continue;
        // Handed over in the order the searches ran, which is the order they were started.
        if (ok) {
            core::performOnMain([completion = std::move(job.completion), hits = std::move(hits)] {
                completion(Result<QList<NoteSearchHit>>::success(hits));
            });
        } else {
            core::performOnMain([completion = std::move(job.completion), failure] {
                completion(Result<QList<NoteSearchHit>>::failure(failure));
            });
        }
    }
}

} // namespace tivra::data

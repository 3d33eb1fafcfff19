#include "data/notetitlesearch.h"

#include "core/mainqueue.h"
#include "data/notelistcd.h"
#include "data/statement.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

namespace tivra::data {

namespace {
// How many rows a scan reads between two looks at whether a newer search has started.
constexpr int rowsBetweenChecks = 2048;
} // namespace

NoteTitleSearch::NoteTitleSearch(const QString& storePath) : m_storePath(storePath) {
    m_worker = std::thread([this] { run(); });
}

NoteTitleSearch::~NoteTitleSearch() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        // Lets a running scan stop at its next check.
        m_latest.store(m_nextTicket + 1, std::memory_order_relaxed);
    }
    m_wake.notify_one();
    m_worker.join();
    if (m_db)
        sqlite3_close(m_db);
}

quint64 NoteTitleSearch::search(const QString& query, Completion<QList<NoteListItem>> completion) {
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        ticket = ++m_nextTicket;
        m_latest.store(ticket, std::memory_order_relaxed);
        m_queue.push_back(Job{ticket, query, std::move(completion)});
    }
    m_wake.notify_one();
    return ticket;
}

void NoteTitleSearch::run() {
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
        if (superseded(job.ticket))
            continue;
        QList<NoteListItem> notes;
        core::Error failure;
        const Outcome outcome = execute(job, &notes, &failure);
        if (outcome == Outcome::Superseded)
            continue;
        // Handed over in the order the searches ran, which is the order they were started.
        if (outcome == Outcome::Done) {
            core::performOnMain([completion = std::move(job.completion), notes = std::move(notes)] {
                completion(Result<QList<NoteListItem>>::success(notes));
            });
        } else {
            core::performOnMain([completion = std::move(job.completion), failure] {
                completion(Result<QList<NoteListItem>>::failure(failure));
            });
        }
    }
}

core::Error NoteTitleSearch::lastError(const QString& what) const {
    const int code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("unable to open database file");
    return core::Error{QStringLiteral("SQLite"), code, what + QStringLiteral(": ") + message, {}};
}

NoteTitleSearch::Outcome NoteTitleSearch::execute(const Job& job, QList<NoteListItem>* notes, core::Error* failure) {
    if (job.query.isEmpty())
        return Outcome::Done;
    if (!m_db) {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(m_storePath.toUtf8().constData(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            m_db = db;
            *failure = lastError(QStringLiteral("The store could not be opened for searching"));
            sqlite3_close(db);
            m_db = nullptr;
            return Outcome::Failed;
        }
        m_db = db;
        sqlite3_busy_timeout(m_db, 2000);
    }

    // Titles come from the covering list index, so the scan never pages through note contents.
    const QString needle = job.query.toLower();
    QJsonArray matches;
    {
        Statement rows(m_db, QStringLiteral("SELECT rowid, title FROM NoteListCD INDEXED BY NoteListCD_list"));
        int read = 0;
        while (rows.next()) {
            if (++read % rowsBetweenChecks == 0 && superseded(job.ticket))
                return Outcome::Superseded;
            if (rows.text(1).toLower().contains(needle))
                matches.append(rows.integer(0));
        }
        if (rows.failed()) {
            *failure = lastError(QStringLiteral("The notes could not be searched"));
            return Outcome::Failed;
        }
    }
    if (matches.isEmpty())
        return Outcome::Done;

    Statement rows(m_db, QStringLiteral("SELECT createdAt, folderId, id, title FROM NoteListCD"
                                        " WHERE rowid IN (SELECT value FROM json_each(?)) ORDER BY rowid"));
    rows.bind(1, QString::fromUtf8(QJsonDocument(matches).toJson(QJsonDocument::Compact)));
    int read = 0;
    while (rows.next()) {
        if (++read % rowsBetweenChecks == 0 && superseded(job.ticket))
            return Outcome::Superseded;
        // An absent attribute shows as the empty text.
        const auto text = [&rows](int column) { return rows.text(column).isNull() ? QStringLiteral("") : rows.text(column); };
        notes->append(NoteListItem{text(2), text(3), text(0), text(1), QString()});
    }
    if (rows.failed()) {
        *failure = lastError(QStringLiteral("The notes could not be read"));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

} // namespace tivra::data

/*
 * Answers title searches on a worker thread: search() queues a job, run() carries it out there and
 * posts the outcome to the main thread, and execute() opens the connection if needed, has
 * refresh() bring the in-memory table up to date, then scans it. The connection, the table and its
 * sequence number are touched only by the worker's jobs, and by the destructor once the worker has
 * stopped, so no lock guards them. refresh() applies just the logged changes where it can and
 * falls back on readAll() where it cannot.
 */
#include "data/notetitlesearch.h"

#include "core/mainqueue.h"
#include "core/statement.h"
#include "data/notelistcd.h"

#include <sqlite3.h>

namespace tivra::data {

NoteTitleSearch::NoteTitleSearch(const QString& storePath) : m_storePath(storePath) {}

NoteTitleSearch::~NoteTitleSearch() {
    // The worker has to stop before the connection is closed, because a search still running reads
    // through it.
    m_worker.stop();
    if (m_db)
        sqlite3_close(m_db);
}

quint64 NoteTitleSearch::search(const QString& query, core::Completion<QList<NoteListItem>> completion) {
    return m_worker.start([this, query, completion = std::move(completion)](quint64 ticket) {
        run(ticket, query, completion);
    });
}

void NoteTitleSearch::run(quint64 ticket, const QString& query,
                          const core::Completion<QList<NoteListItem>>& completion) {
    QList<NoteListItem> notes;
    core::Error failure;
    const Outcome outcome = execute(ticket, query, &notes, &failure);
    if (outcome == Outcome::Superseded)
        return;
    // Handed over in the order the searches ran, which is the order they were started.
    if (outcome == Outcome::Done) {
        core::performOnMain([completion, notes = std::move(notes)] {
            completion(core::Result<QList<NoteListItem>>::success(notes));
        });
    } else {
        core::performOnMain(
            [completion, failure] { completion(core::Result<QList<NoteListItem>>::failure(failure)); });
    }
}

// Call this straight after the failing step: SQLite keeps only the latest error of a connection.
// Without a handle it reports SQLITE_CANTOPEN with a text of its own.
core::Error NoteTitleSearch::lastError(const QString& what) const {
    const int code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
    const QString message =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("unable to open database file");
    return core::Error{QStringLiteral("SQLite"), code, what + QStringLiteral(": ") + message, {}};
}

NoteTitleSearch::Outcome NoteTitleSearch::execute(quint64 ticket, const QString& query,
                                                  QList<NoteListItem>* notes, core::Error* failure) {
    // An empty query succeeds with no notes before the store is touched, so it does so even when
    // the file cannot be opened.
    if (query.isEmpty())
        return Outcome::Done;
    if (!m_db) {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(m_storePath.toUtf8().constData(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and lastError() needs it
            // for the message. It is then closed and reset to null, so the next search tries to
            // open the file again.
            m_db = db;
            *failure = lastError(QStringLiteral("The store could not be opened for searching"));
            sqlite3_close(db);
            m_db = nullptr;
            return Outcome::Failed;
        }
        m_db = db;
        sqlite3_busy_timeout(m_db, 2000);
    }

    if (!refresh()) {
        *failure = lastError(QStringLiteral("The notes could not be searched"));
        return Outcome::Failed;
    }
    QList<qsizetype> found;
    if (!m_table.find(query, &found, [this, ticket] { return m_worker.superseded(ticket); }))
        return Outcome::Superseded;
    notes->reserve(found.size());
    for (qsizetype i : std::as_const(found))
        notes->append(m_table.item(i));
    return Outcome::Done;
}

bool NoteTitleSearch::refresh() {
    // One statement reads both ends of the log, so they belong to the same state of the store.
    // sqlite_sequence remembers the highest number given out even after its log rows are gone.
    core::Statement bounds(
        m_db, QStringLiteral(
                  "SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'NoteListChangeLog'), 0),"
                  " (SELECT MIN(seq) FROM NoteListChangeLog)"));
    if (!bounds.next())
        return false;
    const qint64 last = bounds.integer(0);
    // An empty log counts as starting after `last`. With the table at 38 and `last` 40, a first
    // entry of 39 is enough, but an empty log gives 41, so changes 39 and 40 are lost and
    // everything is read again.
    const qint64 first = bounds.text(1).isNull() ? last + 1 : bounds.integer(1);
    if (m_tableRead && last == m_tableSequence)
        return true;
    // The log must still reach back to what the table accounts for.
    if (!m_tableRead || last < m_tableSequence || first > m_tableSequence + 1)
        return readAll(last);
    // Each changed note comes once, as it stands now, however often it was logged; a null n.rowid
    // means it was deleted. The ascending order lets several new notes be appended one after
    // another.
    core::Statement changed(
        m_db,
        QStringLiteral("SELECT c.noteRowId, n.rowid, n.createdAt, n.folderId, n.id, n.title"
                       " FROM (SELECT DISTINCT noteRowId FROM NoteListChangeLog WHERE seq > ? AND seq <= ?) c"
                       " LEFT JOIN NoteListCD n ON n.rowid = c.noteRowId ORDER BY c.noteRowId"));
    changed.bind(1, QString::number(m_tableSequence));
    changed.bind(2, QString::number(last));
    while (changed.next()) {
        const qint64 rowId = changed.integer(0);
        const qsizetype at = m_table.lowerBound(rowId);
        // An entry marked as removed still counts as known, so a rowid used again is not appended
        // a second time.
        const bool known = at < m_table.size() && m_table.rowId(at) == rowId;
        if (changed.text(1).isNull()) {
            if (known)
                m_table.remove(at);
            continue;
        }
        const auto text = [&changed](int column) {
            return changed.text(column).isNull() ? QStringLiteral("") : changed.text(column);
        };
        const NoteListItem item{text(4), text(5), text(2), text(3), QString()};
        if (known && !m_table.isRemoved(at) && m_table.item(at) == item)
            continue; // its content changed, which the search does not look at
        // Rowids must stay ascending for lowerBound(). If the table ends at 12, a new 13 can be
        // appended, but an unknown 9 would belong in the middle and leads to a full read.
        if (!known && at == m_table.size()) {
            m_table.append(rowId, item); // a new note: the common case
            continue;
        }
        // A title, date or folder changed under a kept rowid, or a rowid used again: read it all.
        return readAll(last);
    }
    // next() also returns false on an error. The sequence then stays where it was, so the next
    // refresh goes through the same changes again.
    if (changed.failed())
        return false;
    m_tableSequence = last;
    return true;
}

// `sequence` was read before the rows, so the rows may already hold later changes; the next
// refresh meets those in the log again, whereas a number read afterwards could skip some. The flag
// is cleared first so that a failed read forces another full one.
bool NoteTitleSearch::readAll(qint64 sequence) {
    m_tableRead = false;
    core::Statement rows(m_db, TitleTable::listQuery);
    if (!m_table.read(rows))
        return false;
    m_tableSequence = sequence;
    m_tableRead = true;
    return true;
}

} // namespace tivra::data

#include "data/notetitlesearch.h"

#include "core/mainqueue.h"
#include "data/notelistcd.h"
#include "core/statement.h"

#include <QHash>

#include <algorithm>
#include <vector>

#include <sqlite3.h>

namespace tivra::data {

namespace {
// How many rows a scan reads between two looks at whether a newer search has started.
constexpr int rowsBetweenChecks = 2048;
} // namespace

NoteTitleSearch::NoteTitleSearch(const QString& storePath) : m_storePath(storePath) {}

NoteTitleSearch::~NoteTitleSearch() {
    m_worker.stop();
    if (m_db)
        sqlite3_close(m_db);
}

quint64 NoteTitleSearch::search(const QString& query, Completion<QList<NoteListItem>> completion) {
    return m_worker.start([this, query, completion = std::move(completion)](quint64 ticket) { run(ticket, query, completion); });
}

void NoteTitleSearch::run(quint64 ticket, const QString& query, const Completion<QList<NoteListItem>>& completion) {
    QList<NoteListItem> notes;
    core::Error failure;
    const Outcome outcome = execute(ticket, query, &notes, &failure);
    if (outcome == Outcome::Superseded)
        return;
    // Handed over in the order the searches ran, which is the order they were started.
    if (outcome == Outcome::Done) {
        core::performOnMain([completion, notes = std::move(notes)] { completion(Result<QList<NoteListItem>>::success(notes)); });
    } else {
        core::performOnMain([completion, failure] { completion(Result<QList<NoteListItem>>::failure(failure)); });
    }
}

core::Error NoteTitleSearch::lastError(const QString& what) const {
    const int code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("unable to open database file");
    return core::Error{QStringLiteral("SQLite"), code, what + QStringLiteral(": ") + message, {}};
}

NoteTitleSearch::Outcome NoteTitleSearch::execute(quint64 ticket, const QString& query, QList<NoteListItem>* notes,
                                                  core::Error* failure) {
    if (query.isEmpty())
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

    if (!refresh()) {
        *failure = lastError(QStringLiteral("The notes could not be searched"));
        return Outcome::Failed;
    }
    const QString needle = query.toLower();
    const qsizetype count = m_items.size();
    if (needle.contains(QChar(0))) {
        // Never in a typed query; matched title by title so the separators cannot take part.
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype end = i + 1 < count ? m_starts.at(i + 1) - 1 : m_lowered.size() - 1;
            if (!m_removed.at(i) && QStringView(m_lowered).mid(m_starts.at(i), end - m_starts.at(i)).contains(needle))
                notes->append(m_items.at(i));
        }
        return Outcome::Done;
    }
    qsizetype from = 0;
    int found = 0;
    for (;;) {
        const qsizetype at = m_lowered.indexOf(needle, from);
        if (at < 0)
            break;
        const qsizetype i = std::upper_bound(m_starts.cbegin(), m_starts.cend(), at) - m_starts.cbegin() - 1;
        if (!m_removed.at(i))
            notes->append(m_items.at(i));
        if (++found % rowsBetweenChecks == 0 && m_worker.superseded(ticket))
            return Outcome::Superseded;
        if (i + 1 >= count)
            break;
        from = m_starts.at(i + 1);
    }
    return Outcome::Done;
}

bool NoteTitleSearch::refresh() {
    core::Statement bounds(m_db, QStringLiteral(
        "SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'NoteListChangeLog'), 0),"
        " (SELECT MIN(seq) FROM NoteListChangeLog)"));
    if (!bounds.next())
        return false;
    const qint64 last = bounds.integer(0);
    const qint64 first = bounds.text(1).isNull() ? last + 1 : bounds.integer(1);
    if (m_tableRead && last == m_tableSequence)
        return true;
    // The log must still reach back to what the table accounts for.
    if (!m_tableRead || last < m_tableSequence || first > m_tableSequence + 1)
        return readAll(last);
    core::Statement changed(m_db, QStringLiteral(
        "SELECT c.noteRowId, n.rowid, n.createdAt, n.folderId, n.id, n.title"
        " FROM (SELECT DISTINCT noteRowId FROM NoteListChangeLog WHERE seq > ? AND seq <= ?) c"
        " LEFT JOIN NoteListCD n ON n.rowid = c.noteRowId ORDER BY c.noteRowId"));
    changed.bind(1, QString::number(m_tableSequence));
    changed.bind(2, QString::number(last));
    while (changed.next()) {
        const qint64 rowId = changed.integer(0);
        const qsizetype at = std::lower_bound(m_rowIds.cbegin(), m_rowIds.cend(), rowId) - m_rowIds.cbegin();
        const bool known = at < m_rowIds.size() && m_rowIds.at(at) == rowId;
        if (changed.text(1).isNull()) {
            if (known)
                m_removed[at] = true;
            continue;
        }
        const auto text = [&changed](int column) { return changed.text(column).isNull() ? QStringLiteral("") : changed.text(column); };
        const NoteListItem item{text(4), text(5), text(2), text(3), QString()};
        if (known && !m_removed.at(at) && m_items.at(at) == item)
            continue; // its content changed, which the search does not look at
        if (!known && at == m_rowIds.size()) {
            append(rowId, item); // a new note: the common case
            continue;
        }
        // A title, date or folder changed under a kept rowid, or a rowid used again: read it all.
        return readAll(last);
    }
    if (changed.failed())
        return false;
    m_tableSequence = last;
    return true;
}

bool NoteTitleSearch::readAll(qint64 sequence) {
    m_tableRead = false;
    m_items.clear();
    m_rowIds.clear();
    m_removed.clear();
    m_lowered.clear();
    m_starts.clear();
    // The list columns come from the covering list index (no content read), then go in store order.
    core::Statement rows(m_db, QStringLiteral("SELECT rowid, createdAt, folderId, id, title FROM NoteListCD"
                                        " INDEXED BY NoteListCD_list"));
    struct Row {
        qint64 rowId;
        NoteListItem item;
    };
    std::vector<Row> read;
    QHash<QString, QString> folders; // one text per folder id
    while (rows.next()) {
        const auto text = [&rows](int column) { return rows.text(column).isNull() ? QStringLiteral("") : rows.text(column); };
        QString folderId = text(2);
        folderId = *folders.insert(folderId, folders.value(folderId, folderId));
        read.push_back(Row{rows.integer(0), NoteListItem{text(3), text(4), text(1), folderId, QString()}});
    }
    if (rows.failed())
        return false;
    std::sort(read.begin(), read.end(), [](const Row& a, const Row& b) { return a.rowId < b.rowId; });
    m_items.reserve(qsizetype(read.size()));
    m_rowIds.reserve(qsizetype(read.size()));
    m_starts.reserve(qsizetype(read.size()));
    for (Row& row : read)
        append(row.rowId, std::move(row.item));
    m_tableSequence = sequence;
    m_tableRead = true;
    return true;
}

void NoteTitleSearch::append(qint64 rowId, const NoteListItem& item) {
    m_starts.append(m_lowered.size());
    m_lowered += item.title.toLower();
    m_lowered += QChar(0);
    m_items.append(item);
    m_rowIds.append(rowId);
    m_removed.append(false);
}

} // namespace tivra::data

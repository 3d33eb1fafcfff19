/*
 * Keeps notes in parallel lists sorted by rowid and searches their titles as one long lower-cased
 * string. `read` fills the table through `append`, which records where each title starts; `find`
 * turns a hit's offset back into a note index with those starts. Removed notes keep their place
 * and are only skipped, so indexes stay valid until the table is cleared or read again.
 */
#include "data/titletable.h"

#include "core/statement.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace tivra::data {

namespace {
// How many matches a scan finds between two looks at whether it should stop.
constexpr int matchesBetweenChecks = 2048;
} // namespace

bool TitleTable::read(core::Statement& rows) {
    clear();
    struct Row {
        qint64 rowId;
        NoteListItem item;
    };
    std::vector<Row> read;
    QHash<QString, QString> folders; // one text per folder id
    while (rows.next()) {
        const auto text = [&rows](int column) {
            return rows.text(column).isNull() ? QStringLiteral("") : rows.text(column);
        };
        QString folderId = text(2);
        // Looks up the text stored earlier for this id and puts it back, so notes of one folder
        // share a single string buffer instead of each holding a copy.
        folderId = *folders.insert(folderId, folders.value(folderId, folderId));
        read.push_back(Row{rows.integer(0), NoteListItem{text(3), text(4), text(1), folderId, QString()}});
    }
    if (rows.failed())
        return false;
    // The statement names no order, while `append` and the binary search in `lowerBound` need
    // ascending rowids.
    std::sort(read.begin(), read.end(), [](const Row& a, const Row& b) { return a.rowId < b.rowId; });
    reserve(qsizetype(read.size()));
    for (Row& row : read)
        append(row.rowId, std::move(row.item));
    return true;
}

void TitleTable::clear() {
    m_items.clear();
    m_rowIds.clear();
    m_removed.clear();
    m_lowered.clear();
    m_starts.clear();
}

void TitleTable::reserve(qsizetype notes) {
    m_items.reserve(notes);
    m_rowIds.reserve(notes);
    m_removed.reserve(notes);
    m_starts.reserve(notes);
}

void TitleTable::append(qint64 rowId, const NoteListItem& item) {
    // Titles "Ab" and "C" give "ab", U+0000, "c", U+0000 with starts 0 and 3. The separator keeps
    // a match from running across two titles.
    m_starts.append(m_lowered.size());
    m_lowered += item.title.toLower();
    m_lowered += QChar(0);
    m_items.append(item);
    m_rowIds.append(rowId);
    m_removed.append(false);
}

qsizetype TitleTable::lowerBound(qint64 rowId) const {
    return std::lower_bound(m_rowIds.cbegin(), m_rowIds.cend(), rowId) - m_rowIds.cbegin();
}

bool TitleTable::find(const QString& query, QList<qsizetype>* found,
                      const std::function<bool()>& stop) const {
    if (query.isEmpty())
        return true;
    const QString needle = query.toLower();
    const qsizetype count = m_items.size();
    if (needle.contains(QChar(0))) {
        // Never in a typed query; matched title by title so the separators cannot take part.
        for (qsizetype i = 0; i < count; ++i) {
            // The end leaves out the title's own separator: one before the next start, or one
            // before the end of the whole string for the last note.
            const qsizetype end = i + 1 < count ? m_starts.at(i + 1) - 1 : m_lowered.size() - 1;
            if (!m_removed.at(i) &&
                QStringView(m_lowered).mid(m_starts.at(i), end - m_starts.at(i)).contains(needle))
                found->append(i);
        }
        return true;
    }
    qsizetype from = 0;
    int matches = 0;
    for (;;) {
        const qsizetype at = m_lowered.indexOf(needle, from);
        if (at < 0)
            break;
        // The last start not after the hit belongs to its note: with starts 0 and 3, a hit at 1 is
        // note 0 and a hit at 3 is note 1.
        const qsizetype i = std::upper_bound(m_starts.cbegin(), m_starts.cend(), at) - m_starts.cbegin() - 1;
        if (!m_removed.at(i))
            found->append(i);
        // Hits on removed notes count too, so `stop` is asked regularly even when few notes are
        // added. What was found so far stays in `found`.
        if (++matches % matchesBetweenChecks == 0 && stop && stop())
            return false;
        if (i + 1 >= count)
            break;
        // Jumping to the next title lists a note once, however often its title contains the query.
        from = m_starts.at(i + 1);
    }
    return true;
}

} // namespace tivra::data

#include "data/sortednotes.h"

#include <algorithm>
#include <map>

namespace tivra::data {

namespace {
/// The lists' order: a before b when its date text is greater, or equal with a smaller rowid.
bool before(const QString& dateA, qint64 rowA, const QString& dateB, qint64 rowB) {
    const int order = QString::compare(dateA, dateB);
    return order != 0 ? order > 0 : rowA < rowB;
}
} // namespace

void SortedNotes::apply(const NoteChanges& changes) {
    if (changes.complete)
        return rebuild(changes.notes);
    const qsizetype count = changes.notes.size() + changes.removedRowIds.size();
    if (count > 64 + m_notes.size() / 16) {
        // Many changes: moving notes one at a time would cost more than sorting them all again.
        std::map<qint64, Note> byRow;
        for (qsizetype i = 0; i < m_notes.size(); ++i)
            byRow.emplace(m_rowIds.at(i), m_notes.at(i));
        for (qint64 rowId : changes.removedRowIds)
            byRow.erase(rowId);
        for (const StoredNote& stored : changes.notes)
            byRow.insert_or_assign(stored.rowId, stored.note);
        QList<StoredNote> all;
        all.reserve(qsizetype(byRow.size()));
        for (auto& [rowId, note] : byRow)
            all.append(StoredNote{rowId, std::move(note)});
        return rebuild(std::move(all));
    }
    for (qint64 rowId : changes.removedRowIds)
        removeRow(rowId);
    for (const StoredNote& stored : changes.notes)
        upsert(stored);
}

void SortedNotes::rebuild(QList<StoredNote> stored) {
    // A stable sort of the rows in rowid order, the order a full read gives.
    std::stable_sort(stored.begin(), stored.end(),
                     [](const StoredNote& a, const StoredNote& b) { return a.rowId < b.rowId; });
    std::stable_sort(stored.begin(), stored.end(), [](const StoredNote& a, const StoredNote& b) {
        return a.note.createdDate > b.note.createdDate;
    });
    m_notes.clear();
    m_rowIds.clear();
    m_dates.clear();
    m_notes.reserve(stored.size());
    m_rowIds.reserve(stored.size());
    m_dates.reserve(stored.size());
    for (StoredNote& row : stored) {
        m_rowIds.append(row.rowId);
        m_dates.insert(row.rowId, row.note.createdDate);
        m_notes.append(std::move(row.note));
    }
}

qsizetype SortedNotes::position(const QString& date, qint64 rowId) const {
    qsizetype low = 0;
    qsizetype high = m_notes.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (before(m_notes.at(middle).createdDate, m_rowIds.at(middle), date, rowId))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void SortedNotes::removeRow(qint64 rowId) {
    const auto found = m_dates.constFind(rowId);
    if (found == m_dates.constEnd())
        return;
    const qsizetype at = position(found.value(), rowId);
    m_dates.erase(found);
    if (at < m_rowIds.size() && m_rowIds.at(at) == rowId) {
        m_notes.removeAt(at);
        m_rowIds.removeAt(at);
    }
}

void SortedNotes::upsert(const StoredNote& stored) {
    const auto found = m_dates.constFind(stored.rowId);
    if (found != m_dates.constEnd() && found.value() == stored.note.createdDate) {
        // Same place in the order (the common case: a content change): replace in place.
        const qsizetype at = position(found.value(), stored.rowId);
        if (at < m_rowIds.size() && m_rowIds.at(at) == stored.rowId) {
            m_notes[at] = stored.note;
            return;
        }
    }
    removeRow(stored.rowId);
    const qsizetype at = position(stored.note.createdDate, stored.rowId);
    m_notes.insert(at, stored.note);
    m_rowIds.insert(at, stored.rowId);
    m_dates.insert(stored.rowId, stored.note.createdDate);
}

} // namespace tivra::data

#include "data/sortednotes.h"

#include <algorithm>
#include <map>
#include <vector>

namespace tivra::data {

namespace {
/// The lists' order: a before b when its date text is greater, or equal with a smaller rowid.
bool before(const QString& dateA, qint64 rowA, const QString& dateB, qint64 rowB) {
    const int order = QString::compare(dateA, dateB);
    return order != 0 ? order > 0 : rowA < rowB;
}
/// "yyyy-MM-dd HH:mm:ss +0000" as the number yyyyMMddHHmmss, or -1 for a text of another form.
qint64 dateKey(const QString& date) {
    static constexpr char16_t form[] = u"0000-00-00 00:00:00 +0000";
    constexpr qsizetype length = std::size(form) - 1;
    if (date.size() != length)
        return -1;
    qint64 key = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = date.at(i).unicode();
        if (i < 19 && form[i] == u'0') {
            if (c < u'0' || c > u'9')
                return -1;
            key = key * 10 + (c - u'0');
        } else if (c != form[i]) {
            return -1;
        }
    }
    return key;
}
} // namespace

void SortedNotes::apply(NoteChanges changes) {
    m_replacedInPlace.reset();
    if (changes.complete)
        return rebuild(std::move(changes.notes));
    if (changes.removedRowIds.isEmpty()) {
        // The common case of a save: notes that stay where they are, in their folders.
        QList<qsizetype> positions;
        for (const StoredNote& stored : changes.notes) {
            const qsizetype found = m_rowIds.indexOf(stored.rowId);
            if (found < 0 || m_notes.at(found).createdDate != stored.note.createdDate ||
                m_notes.at(found).folderId != stored.note.folderId)
                break;
            positions.append(found);
        }
        if (positions.size() == changes.notes.size()) {
            for (qsizetype i = 0; i < positions.size(); ++i)
                m_notes[positions.at(i)] = changes.notes.at(i).note;
            m_replacedInPlace = positions;
            return;
        }
    }
    const qsizetype count = changes.notes.size() + changes.removedRowIds.size();
    if (count > 64 + m_notes.size() / 16) {
        // Many changes: moving notes one at a time would cost more than sorting them all again.
        std::map<qint64, NoteListItem> byRow;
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

std::vector<qsizetype> SortedNotes::listOrder(const QList<StoredNote>& notes) {
    std::vector<qsizetype> order;
    order.reserve(size_t(notes.size()));
    const auto inOrder = [](const StoredNote& a, const StoredNote& b) {
        return before(a.note.createdDate, a.rowId, b.note.createdDate, b.rowId);
    };
    if (std::is_sorted(notes.cbegin(), notes.cend(), inOrder)) {
        for (qsizetype i = 0; i < notes.size(); ++i)
            order.push_back(i);
        return order;
    }
    // Dates of the stored form order as the numbers their digits make: sorting one small entry
    // per note by that number is far faster than comparing the texts. Any other form sorts by its
    // text.
    struct Entry {
        qint64 key;
        qint64 rowId;
        qsizetype at;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(notes.size()));
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const qint64 key = dateKey(notes.at(i).note.createdDate);
        if (key < 0) {
            entries.clear();
            break;
        }
        entries.push_back(Entry{key, notes.at(i).rowId, i});
    }
    if (!entries.empty()) {
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.key != b.key ? a.key > b.key : a.rowId < b.rowId;
        });
        for (const Entry& entry : entries)
            order.push_back(entry.at);
    } else {
        for (qsizetype i = 0; i < notes.size(); ++i)
            order.push_back(i);
        std::sort(order.begin(), order.end(),
                  [&notes, &inOrder](qsizetype a, qsizetype b) { return inOrder(notes.at(a), notes.at(b)); });
    }
    return order;
}

void SortedNotes::rebuild(QList<StoredNote> stored) {
    // The order a full read in rowid order, stably sorted by date, gives: the date, then the rowid.
    // Sorting positions keeps the notes themselves from being moved more than once.
    const std::vector<qsizetype> order = listOrder(stored);
    m_notes.clear();
    m_rowIds.clear();
    m_notes.reserve(stored.size());
    m_rowIds.reserve(stored.size());
    for (const qsizetype at : order) {
        m_rowIds.append(stored.at(at).rowId);
        m_notes.append(std::move(stored[at].note));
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
    const qsizetype at = m_rowIds.indexOf(rowId);
    if (at < 0)
        return;
    m_notes.removeAt(at);
    m_rowIds.removeAt(at);
}

void SortedNotes::upsert(const StoredNote& stored) {
    const qsizetype found = m_rowIds.indexOf(stored.rowId);
    if (found >= 0 && m_notes.at(found).createdDate == stored.note.createdDate) {
        // Same place in the order (the common case: a content change): replace in place.
        m_notes[found] = stored.note;
        return;
    }
    if (found >= 0) {
        m_notes.removeAt(found);
        m_rowIds.removeAt(found);
    }
    const qsizetype at = position(stored.note.createdDate, stored.rowId);
    m_notes.insert(at, stored.note);
    m_rowIds.insert(at, stored.rowId);
}

} // namespace tivra::data

#pragma once

#include "data/notelistitem.h"

#include <QList>
#include <QString>

#include <functional>

namespace tivra::core {
class Statement;
}

namespace tivra::data {

/// Notes held in memory for title searches, in store (rowid) order: each note's list columns, its
/// rowid and its title as matched. The one rule of a title search lives here: titles only, Unicode
/// lower case, a contiguous piece, store order, no note for an empty query.
class TitleTable final {
public:
    /// The query `read` takes: every note's rowid and list columns, from the covering list index
    /// (no content is read).
    static inline const QString listQuery = QStringLiteral(
        "SELECT rowid, createdAt, folderId, id, title FROM NoteListCD INDEXED BY NoteListCD_list");

    /// Holds the notes `rows` (a statement of `listQuery`) yields instead of those held, in store
    /// order; false, holding none, when the statement fails.
    bool read(core::Statement& rows);
    /// Forgets every note.
    void clear();
    void reserve(qsizetype notes);
    /// Adds a note after every one held; its rowid is larger than theirs.
    void append(qint64 rowId, const NoteListItem& item);
    /// Marks the note at `index` removed: searches no longer find it.
    void remove(qsizetype index) { m_removed[index] = true; }

    qsizetype size() const { return m_items.size(); }
    /// Where the note `rowId` is held, or where it would go (`size()` after every held note).
    qsizetype lowerBound(qint64 rowId) const;
    qint64 rowId(qsizetype index) const { return m_rowIds.at(index); }
    const NoteListItem& item(qsizetype index) const { return m_items.at(index); }
    bool isRemoved(qsizetype index) const { return m_removed.at(index); }

    /// Appends the indexes of the notes whose titles match `query`, in store order. Asks `stop`
    /// now and then and returns false at once when it says so.
    bool find(const QString& query, QList<qsizetype>* found, const std::function<bool()>& stop = {}) const;

private:
    QList<NoteListItem> m_items;
    QList<qint64> m_rowIds;
    QList<bool> m_removed;
    // Every lower-cased title, one after the other, each followed by a U+0000, and where each begins.
    QString m_lowered;
    QList<qsizetype> m_starts;
};

} // namespace tivra::data

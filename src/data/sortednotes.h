#pragma once

#include "data/notechanges.h"

#include <QList>

#include <optional>
#include <vector>

namespace tivra::data {

/// The notes in the lists' order (newest first by the date text, store order for equal dates),
/// kept up to date by applying `NoteChanges`: the same list a full read sorted by `NewestFirst`
/// gives, without rereading or resorting every note for a few changes.
class SortedNotes final {
public:
    /// Applies the changes: a complete set replaces every note, other changes replace, insert or
    /// remove single notes. Changes handed over (moved in) give their notes to the list.
    void apply(NoteChanges changes);
    /// The notes, newest first.
    const QList<NoteListItem>& notes() const { return m_notes; }
    /// The rowids of `notes()`, position for position.
    const QList<qint64>& rowIds() const { return m_rowIds; }
    /// When the last `apply` only replaced notes where they were, each keeping its folder (a
    /// content change, say): the positions it replaced. None when it moved, added or removed any.
    const std::optional<QList<qsizetype>>& replacedInPlace() const { return m_replacedInPlace; }

private:
    /// The positions of `notes` in the lists' order (the order `notes()` holds them in after
    /// applying them complete).
    static std::vector<qsizetype> listOrder(const QList<StoredNote>& notes);
    void rebuild(QList<StoredNote> stored);
    qsizetype position(const QString& date, qint64 rowId) const;
    void removeRow(qint64 rowId);
    void upsert(const StoredNote& stored);

    QList<NoteListItem> m_notes;
    QList<qint64> m_rowIds;
    std::optional<QList<qsizetype>> m_replacedInPlace;
};

} // namespace tivra::data

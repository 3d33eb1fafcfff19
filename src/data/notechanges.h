#pragma once

#include "data/notelistitem.h"

#include <QList>

namespace tivra::data {

/// A stored note as the lists show it, with the rowid that places it in store order.
struct StoredNote {
    qint64 rowId = 0;
    NoteListItem note;

    bool operator==(const StoredNote&) const = default;
};

/// What changed in the stored notes since a change-log sequence number: either the changed rows
/// (their current list items, and the rowids no longer stored), or, when `complete`, every stored note.
struct NoteChanges {
    /// True: `notes` holds every stored note and replaces whatever the caller kept.
    bool complete = false;
    /// Every stored note (`complete`, in no particular order), or the changed notes still stored,
    /// in store (rowid) order.
    QList<StoredNote> notes;
    /// The rowids of changed notes that are no longer stored (never set when `complete`).
    QList<qint64> removedRowIds;
    /// The change log's last sequence number these changes account for.
    qint64 lastSequence = 0;

    /// True when nothing changed.
    bool isEmpty() const { return !complete && notes.isEmpty() && removedRowIds.isEmpty(); }
};

} // namespace tivra::data

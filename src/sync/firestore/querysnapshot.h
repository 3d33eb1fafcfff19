#pragma once

#include "sync/firestore/documentsnapshot.h"

#include <QList>

namespace tivra::sync::firestore {

/// One change of a query's result set between two snapshots.
struct DocumentChange {
    enum class Type { Added, Modified, Removed };
    Type type = Type::Added;
    /// The document after the change; for a removal, as it was last seen.
    DocumentSnapshot document;
};

/// A consistent view of a query's result set and what changed since the previous one.
struct QuerySnapshot {
    /// Every document of the result set, in the query's order.
    QList<DocumentSnapshot> documents;
    /// The changes since the previous snapshot (all documents as added in the first one).
    QList<DocumentChange> documentChanges;
};

} // namespace tivra::sync::firestore

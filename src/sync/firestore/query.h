#pragma once

#include "sync/firestore/clientcore.h"
#include "sync/firestore/listenerregistration.h"

namespace tivra::sync::firestore {

/// The documents of one collection whose fields equal given values.
class Query {
public:
    /// A query with one more equality filter on `field` (filters chain with AND).
    Query whereField(const QString& field, const QVariant& isEqualTo) const;
    /// Reads the selected documents once, from the server, ordered by document id; the
    /// completion runs on the main thread.
    void getDocuments(ReadCompletion completion) const;
    /// Starts a live listener: the first delivery lists every selected document as added, later
    /// ones what was added, modified or removed, this program's own writes included. Deliveries
    /// run on the main thread, in order; an error is delivered without a snapshot.
    ListenerRegistration addSnapshotListener(SnapshotHandler handler) const;
    /// The collection's name.
    QString collectionID() const { return m_description.collection; }

protected:
    Query(std::shared_ptr<ClientCore> core, QueryDescription description);

    std::shared_ptr<ClientCore> m_core;
    QueryDescription m_description;
};

} // namespace tivra::sync::firestore

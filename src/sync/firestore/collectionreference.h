#pragma once

#include "sync/firestore/documentreference.h"
#include "sync/firestore/query.h"

namespace tivra::sync::firestore {

/// A collection of the database: a query over all its documents, and where new ones are added.
class CollectionReference final : public Query {
public:
    CollectionReference(std::shared_ptr<ClientCore> core, const QString& name);

    /// Adds a document with a new random identifier (20 letters and digits, the form the hosted
    /// client library uses, so that the document can be named before the server is reached).
    DocumentReference addDocument(const DocumentData& data, WriteCompletion completion = {}) const;
    /// The document with the given identifier.
    DocumentReference document(const QString& id) const;
};

} // namespace tivra::sync::firestore

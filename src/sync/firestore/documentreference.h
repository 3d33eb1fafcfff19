#pragma once

#include "sync/firestore/clientcore.h"

namespace tivra::sync::firestore {

/// One document of the database, by path.
class DocumentReference final {
public:
    DocumentReference(std::shared_ptr<ClientCore> core, QString path);

    /// "Collection/id".
    QString path() const { return m_path; }
    /// The last segment of the path.
    QString documentID() const;
    /// Sets the given fields of an existing document, leaving its other fields as they are;
    /// fails with NOT_FOUND when the document does not exist.
    void updateData(const DocumentData& data, WriteCompletion completion = {}) const;
    /// Deletes the document (succeeds when it does not exist).
    void deleteDocument(WriteCompletion completion = {}) const;

private:
    std::shared_ptr<ClientCore> m_core;
    QString m_path;
};

} // namespace tivra::sync::firestore

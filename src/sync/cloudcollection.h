#pragma once

#include "core/error.h"
#include "data/result.h"
#include "sync/firestore/client.h"

#include <QObject>
#include <QString>

namespace tivra::sync {

/// One collection of the user's cloud documents as the cloud stores use it: add a document, update
/// or delete the first document of a record id and owner, and listen to the owner's documents.
/// Keeps count of the writes sent and not yet answered. Use from the main thread.
class CloudCollection final : public QObject {
    Q_OBJECT
public:
    /// The collection `name` of the shared client, taken on first use.
    explicit CloudCollection(QString name, QObject* parent = nullptr);

    /// Adds a document with a server-made id; success true once the database has accepted it.
    void add(const firestore::DocumentData& data, data::Completion<bool> completion);
    /// Updates the first document whose "id" and "userId" match with every field of `data`;
    /// failure `noMatch` when there is none (nothing is created).
    void updateFirst(const QString& id, const QString& userId, const firestore::DocumentData& data,
                     const core::Error& noMatch, data::Completion<bool> completion);
    /// Deletes the first document whose "id" and "userId" match; success false when there is none.
    void deleteFirst(const QString& id, const QString& userId, data::Completion<bool> completion);
    /// Installs a live listener on the documents whose "userId" equals `userId`.
    firestore::ListenerRegistration listen(const QString& userId, firestore::SnapshotHandler handler);

    /// True when the client can reach a database (a usable configuration).
    bool isConfigured() const;
    /// Writes (and the reads they start with) sent and not yet answered.
    int pendingWrites() const { return m_pendingWrites; }

signals:
    /// `pendingWrites()` changed.
    void pendingWritesChanged();
    /// A write has been handed to the database client's queue (which keeps it on disk when the
    /// client has a pending writes file); its completion follows once the server answers.
    void writeQueued();

private:
    firestore::CollectionReference collection() const;
    firestore::Query matching(const QString& id, const QString& userId) const;
    data::Completion<bool> tracked(data::Completion<bool> completion);

    QString m_name;
    int m_pendingWrites = 0;
};

} // namespace tivra::sync

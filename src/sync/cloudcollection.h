#pragma once

#include "core/error.h"
#include "sync/firestore/client.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tivra::sync {

/// One collection of the user's cloud documents as the cloud stores use it: write or delete the
/// documents of a record id and owner, and listen to the owner's documents. Use from the main
/// thread.
class CloudCollection final : public QObject {
    Q_OBJECT
public:
    /// How a write ended.
    struct Outcome {
        enum class Kind {
            Done,     ///< the server holds the change
            TryLater, ///< the documents could not be looked up (no valid token, server away)
            Refused,  ///< the server refused the write for good
        };
        Kind kind = Kind::Done;
        std::optional<core::Error> error;
        /// The document a write that is done wrote ("Collection/id"); empty when nothing was written.
        QString path;
    };
    using OutcomeHandler = std::function<void(const Outcome& outcome)>;

    /// The collection `name` of the shared client, taken on first use.
    explicit CloudCollection(QString name, QObject* parent = nullptr);

    /// Writes `data` to the first document (in path order) whose "id" and "userId" match, or
    /// adds a document when there is none. With `onlyWhenMissing`, an existing document is left
    /// as it is.
    void upsert(const QString& id, const QString& userId, const firestore::DocumentData& data,
                bool onlyWhenMissing, OutcomeHandler done);
    /// Deletes every document whose "id" and "userId" match (none: done at once).
    void deleteAll(const QString& id, const QString& userId, OutcomeHandler done);
    /// Installs a live listener on the documents whose "userId" equals `userId`.
    firestore::ListenerRegistration listen(const QString& userId, firestore::SnapshotHandler handler);

    /// True when the client can reach a database (a usable configuration).
    bool isConfigured() const;
    /// True when the client has an ID token to send with its calls.
    bool hasIdToken() const;

private:
    firestore::CollectionReference collection() const;
    firestore::Query matching(const QString& id, const QString& userId) const;

    QString m_name;
};

} // namespace tivra::sync

#pragma once

#include "core/error.h"
#include "sync/firestore/configuration.h"
#include "sync/firestore/listenerregistration.h"
#include "sync/firestore/listenstream.h"
#include "sync/firestore/querydescription.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace google::firestore::v1 {
class Write;
}

namespace tivra::core {
class SerialWorker;
}

namespace tivra::sync::firestore {

class Connection;
class DocumentCache;
class WriteQueue;

/// Reports a write's outcome on the main thread: no error when the server accepted it.
using WriteCompletion = std::function<void(const std::optional<core::Error>& error)>;
/// Reports a one-time read on the main thread.
using ReadCompletion =
    std::function<void(const QList<DocumentSnapshot>& documents, const std::optional<core::Error>& error)>;

/// What the public client types share: the connection, the worker that runs reads, the queue
/// that sends writes in the order they were made, and the live listeners.
class ClientCore final {
public:
    /// `pendingWritesFile` keeps writes not yet acknowledged across restarts, and the documents
    /// last seen from the server go to a file next to it (empty: both in memory).
    ClientCore(Configuration configuration, const QString& pendingWritesFile);
    ~ClientCore();

    const Configuration& configuration() const { return m_configuration; }
    /// False when the configuration is not usable: every call then fails and listeners stay silent.
    bool isConfigured() const { return m_connection != nullptr; }
    /// The bearer token sent with every call.
    void setIdToken(const QString& token);
    /// True when a bearer token is set.
    bool hasIdToken() const;
    /// The full resource name of "Collection/id".
    std::string documentName(const QString& path) const;

    /// Reads the documents a query selects, once.
    void runQuery(const QueryDescription& query, ReadCompletion completion);
    /// Queues one write for `path` ("Collection/id"); it shows in the listeners at once and is
    /// sent after every write queued before it.
    void commit(const google::firestore::v1::Write& write, const QString& path, WriteCompletion completion);
    /// Starts a live listener.
    ListenerRegistration listen(const QueryDescription& query, SnapshotHandler handler);
    /// Stores the documents seen so far in the cache file now (the end of the process is near).
    void storeSeenDocuments();
    /// Sends nothing more and gives up this process's lease on its queued writes, which stay in
    /// the pending writes file for the next client (the end of the process).
    void releaseWrites();
    /// Closes the pending writes file and the document cache for good (see Client::closeFiles).
    void closeFiles();
    /// The write queue; null when the client is not configured.
    WriteQueue* writeQueue() const { return m_writes.get(); }

private:
    Configuration m_configuration;
    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<core::SerialWorker> m_worker;
    std::shared_ptr<DocumentCache> m_cache;
    std::shared_ptr<WriteQueue> m_writes;
};

} // namespace tivra::sync::firestore

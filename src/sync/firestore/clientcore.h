#pragma once

#include "core/error.h"
#include "sync/firestore/configuration.h"
#include "sync/firestore/listenstream.h"
#include "sync/firestore/querydescription.h"

#include "google/firestore/v1/write.pb.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace tivra::sync::firestore {

class Connection;
class SerialWorker;

/// Reports a write's outcome on the main thread: no error when the server accepted it.
using WriteCompletion = std::function<void(const std::optional<core::Error>& error)>;
/// Reports a one-time read on the main thread.
using ReadCompletion = std::function<void(const QList<DocumentSnapshot>& documents, const std::optional<core::Error>& error)>;

/// What the public client types share: the connection, the worker that runs reads and writes in
/// the order they were made, and the live listeners.
class ClientCore final {
public:
    explicit ClientCore(Configuration configuration);
    ~ClientCore();

    const Configuration& configuration() const { return m_configuration; }
    /// False when the configuration is not usable: every call then fails and listeners stay silent.
    bool isConfigured() const { return m_connection != nullptr; }
    /// The bearer token sent with every call.
    void setIdToken(const QString& token);
    /// The full resource name of "Collection/id".
    std::string documentName(const QString& path) const;

    /// Reads the documents a query selects, once.
    void runQuery(const QueryDescription& query, ReadCompletion completion);
    /// Sends one write; `path` names the document in the log.
    void commit(const google::firestore::v1::Write& write, const QString& path, WriteCompletion completion);
    /// Starts a live listener.
    std::shared_ptr<ListenStream> listen(const QueryDescription& query, SnapshotHandler handler);

private:
    Configuration m_configuration;
    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<SerialWorker> m_worker;
};

} // namespace tivra::sync::firestore

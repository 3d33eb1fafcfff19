#pragma once

#include "core/error.h"
#include "sync/firestore/querydescription.h"
#include "sync/firestore/querysnapshot.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace grpc {
class ClientContext;
}

namespace tivra::sync::firestore {

class Connection;

/// Delivers a query's snapshots, or an error, on the main thread.
using SnapshotHandler =
    std::function<void(const std::optional<QuerySnapshot>&, const std::optional<core::Error>&)>;
/// Receives on the main thread what the server sent: a snapshot (none when only the read time
/// moved on), or an error; `readTime` is the snapshot's read time in microseconds (0: unknown).
using ServerSnapshotHandler = std::function<void(const std::optional<QuerySnapshot>&,
                                                 const std::optional<core::Error>&, qint64 readTime)>;

/// One live listener: a worker thread that holds the Listen stream for one query, keeps the
/// listener's view of the result set (WatchView) and hands each snapshot to the main thread.
/// A dropped stream is opened again after a growing pause, resuming from the last snapshot's
/// resume token.
class ListenStream final : public std::enable_shared_from_this<ListenStream> {
public:
    ListenStream(std::shared_ptr<Connection> connection, QueryDescription query,
                 ServerSnapshotHandler handler);
    ~ListenStream();

    /// Starts the worker thread.
    void start();
    /// Stops delivering at once and ends the worker thread. Call on the main thread.
    void stop();
    /// Ends the current stream as if the connection dropped; the listener resumes by itself.
    void dropStreamForTesting();

private:
    void run();
    void deliver(std::optional<QuerySnapshot> snapshot, std::optional<core::Error> error,
                 qint64 readTime = 0);
    bool pause(std::chrono::milliseconds duration);

    std::shared_ptr<Connection> m_connection;
    QueryDescription m_query;
    ServerSnapshotHandler m_handler;
    std::shared_ptr<std::atomic_bool> m_active;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    grpc::ClientContext* m_context = nullptr;
    std::thread m_thread;
};

} // namespace tivra::sync::firestore

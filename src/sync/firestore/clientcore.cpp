/*
 * Joins the connection, the document cache, the write queue and the live listeners into one
 * client. Reads run on a worker thread and hand their result to the main thread, where queued
 * writes are laid over it. Writes go to the queue, and listeners combine a server stream with that
 * same queue. The document cache is fed by successful reads and answers them when the server
 * cannot be reached. With an unusable configuration none of these objects is made, and a null
 * connection is what the calls test for.
 */
#include "sync/firestore/clientcore.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "core/serialworker.h"
#include "sync/firestore/connection.h"
#include "sync/firestore/documentcache.h"
#include "sync/firestore/livequery.h"
#include "sync/firestore/logcategories.h"
#include "sync/firestore/statuserror.h"
#include "sync/firestore/valuecodec.h"
#include "sync/firestore/writequeue.h"

#include "google/firestore/v1/write.pb.h"

#include <google/protobuf/util/time_util.h>

#include <QDir>
#include <QFileInfo>

namespace tivra::sync::firestore {

namespace v1 = google::firestore::v1;

namespace {
// Bounds a one-time read. A read that runs out of its 30 seconds ends in DEADLINE_EXCEEDED, which
// isUnreachable counts as offline, so it is then answered from the cache.
constexpr std::chrono::seconds callDeadline(30);

core::Error notConfigured(const Configuration& configuration) {
    return StatusError::make(int(grpc::StatusCode::FAILED_PRECONDITION),
                             QStringLiteral("Cloud sync is not configured: %1").arg(configuration.problem));
}

/// Failures that mean the server cannot be reached just now.
bool isUnreachable(const grpc::Status& status) {
    // Only these two codes let a read fall back to the cache; a refusal such as PERMISSION_DENIED
    // must reach the caller as an error.
    return status.error_code() == grpc::StatusCode::UNAVAILABLE ||
           status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED;
}
} // namespace

ClientCore::ClientCore(Configuration configuration, const QString& pendingWritesFile)
    : m_configuration(std::move(configuration)) {
    // The queue is built last because it takes both the connection and the cache. The cache file
    // sits in the directory of the pending writes file; an empty path stays empty for both, which
    // keeps them in memory.
    if (m_configuration.isUsable()) {
        m_connection = std::make_shared<Connection>(m_configuration);
        m_worker = std::make_unique<core::SerialWorker>();
        const QString cacheFile = pendingWritesFile.isEmpty()
                                      ? QString()
                                      : QFileInfo(pendingWritesFile).dir().filePath(DocumentCache::fileName);
        m_cache = std::make_shared<DocumentCache>(cacheFile, m_configuration.databaseName());
        m_writes = std::make_shared<WriteQueue>(m_connection, pendingWritesFile, m_cache);
        m_writes->start();
    }
}

ClientCore::~ClientCore() {
    // Listeners may keep the queue object a while longer; its writes are left to the next client.
    releaseWrites();
}

void ClientCore::releaseWrites() {
    if (m_writes)
        m_writes->stop();
}

// The connection gets the token before the queue hears of it, so whatever the queue sends in
// response already carries the new token.
void ClientCore::setIdToken(const QString& token) {
    if (!m_connection)
        return;
    m_connection->setIdToken(token);
    m_writes->tokenChanged(!token.isEmpty());
}

bool ClientCore::hasIdToken() const {
    return m_connection && m_connection->hasIdToken();
}

void ClientCore::storeSeenDocuments() {
    if (m_cache)
        m_cache->storeNow(std::chrono::seconds(10));
}

// For the shared client, the routine at process end still calls storeSeenDocuments and
// releaseWrites after this, so the cache and the queue have to accept those calls once closed.
void ClientCore::closeFiles() {
    if (m_writes)
        m_writes->close();
    if (m_cache)
        m_cache->close(std::chrono::seconds(10));
}

// For project "demo" and path "Notes/a1" this gives
// "projects/demo/databases/(default)/documents/Notes/a1".
std::string ClientCore::documentName(const QString& path) const {
    return m_configuration.databaseName().toStdString() + "/documents/" + path.toStdString();
}

void ClientCore::runQuery(const QueryDescription& query, ReadCompletion completion) {
    if (!m_connection) {
        // Posted rather than called, so the completion runs after this call has returned, as it
        // does for a real read.
        core::performOnMain([completion, error = notConfigured(m_configuration)] { completion({}, error); });
        return;
    }
    // Weak, so a read in flight does not keep the queue or the cache alive after the client is
    // gone. The connection is captured strongly because the worker uses it throughout.
    std::weak_ptr<WriteQueue> writes = m_writes;
    std::weak_ptr<DocumentCache> cache = m_cache;
    m_worker->post([connection = m_connection, query, completion, writes, cache] {
        auto context = connection->newContext(callDeadline);
        v1::RunQueryRequest request;
        request.set_parent(connection->documentsRoot());
        *request.mutable_structured_query() = query.toStructuredQuery();
        auto reader = connection->stub().RunQuery(context.get(), request);
        QList<DocumentSnapshot> documents;
        v1::RunQueryResponse response;
        qint64 readTime = 0;
        const std::string root = connection->documentsRoot() + "/";
        while (reader->Read(&response)) {
            // The latest read time in the stream is kept, in microseconds, and tells the overlay
            // how recent these documents are.
            if (response.has_read_time())
                readTime = std::max(readTime, toMicros(response.read_time()));
            // The server may send a response that carries only a read time or progress, with no
            // document.
            if (!response.has_document())
                continue;
            const v1::Document& document = response.document();
            QString path = QString::fromStdString(document.name());
            // Cuts the resource name down to the form the queue and cache use: "<root>/Notes/a1"
            // becomes "Notes/a1". A name outside the root is kept whole.
            if (document.name().compare(0, root.size(), root) == 0)
                path = QString::fromStdString(document.name().substr(root.size()));
            documents << DocumentSnapshot(
                path, ValueCodec::toData(document.fields()),
                QString::fromStdString(google::protobuf::util::TimeUtil::ToString(document.update_time())));
        }
        // Read returning false means only that the stream ended; Finish tells whether it ended
        // well. After a failure the documents already received are dropped, so a partial list is
        // never taken for the full result.
        const grpc::Status status = reader->Finish();
        std::optional<core::Error> error;
        const bool unreachable = !status.ok() && isUnreachable(status);
        if (!status.ok()) {
            error = StatusError::fromStatus(status);
            documents.clear();
        }
        core::performOnMain([completion, documents, error, writes, cache, query, readTime, unreachable] {
            auto queue = writes.lock();
            auto known = cache.lock();
            // The client was destroyed while the read ran. The caller still gets its answer, but
            // the plain server result, without queued writes and without the offline fallback.
            if (!queue || !known) {
                completion(documents, error);
                return;
            }
            auto matches = [query](const DocumentSnapshot& document) { return query.matches(document); };
            // Documents are remembered as the server sent them, before the overlay, so this
            // client's unacknowledged changes are not recorded as server state.
            if (!error) {
                for (const DocumentSnapshot& document : documents)
                    queue->remember(document.path(), document.data());
                completion(queue->overlay(documents, readTime, matches), std::nullopt);
            } else if (unreachable) {
                // Offline: answer from what this client last saw, earlier runs included, with its
                // own queued writes on top.
                known->find(query, [completion, writes, matches](const QList<DocumentSnapshot>& seen) {
                    // Locked again because find answers through a callback, and the queue may have
                    // gone by then. The read time is 0 here since no server read stands behind
                    // these documents.
                    if (auto queue = writes.lock())
                        completion(queue->overlay(seen, 0, matches), std::nullopt);
                    else
                        completion(seen, std::nullopt);
                });
            } else {
                completion({}, error);
            }
        });
    });
}

// The completion may be empty. Without a connection the write is logged and refused in a later
// turn, and nothing is kept for a later run.
void ClientCore::commit(const v1::Write& write, const QString& path, WriteCompletion completion) {
    if (!m_connection) {
        core::Log::line(lcFirestore(), QStringLiteral("Firestore"),
                        QStringLiteral("Write to %1 not sent: cloud sync is not configured").arg(path));
        core::performOnMain([completion, error = notConfigured(m_configuration)] {
            if (completion)
                completion(error);
        });
        return;
    }
    m_writes->enqueue(path, write, std::move(completion));
}

// Without a connection the registration is empty and the handler is never called. Otherwise the
// live query is registered with the queue before the stream starts, so it is in place for local
// writes by the time server results arrive.
ListenerRegistration ClientCore::listen(const QueryDescription& query, SnapshotHandler handler) {
    if (!m_connection)
        return {};
    auto live = std::make_shared<LiveQuery>(query, m_writes, std::move(handler));
    m_writes->addObserver(live);
    // The stream's callback must not own the live query; an event that arrives after the query has
    // gone is dropped. The returned registration holds both objects.
    std::weak_ptr<LiveQuery> weak = live;
    auto stream =
        std::make_shared<ListenStream>(m_connection, query,
                                       [weak](const std::optional<QuerySnapshot>& snapshot,
                                              const std::optional<core::Error>& error, qint64 readTime) {
                                           auto live = weak.lock();
                                           if (!live)
                                               return;
                                           if (error)
                                               live->serverError(*error);
                                           else
                                               live->serverSnapshot(snapshot, readTime);
                                       });
    stream->start();
    return ListenerRegistration(stream, live);
}

} // namespace tivra::sync::firestore

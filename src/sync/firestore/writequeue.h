#pragma once

#include "core/backoff.h"
#include "sync/firestore/pendingwrite.h"
#include "sync/firestore/pendingwritestore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tivra::core {
class SerialWorker;
}

namespace tivra::sync::firestore {

class Connection;
class DocumentCache;
class LiveQuery;
class WriterLease;

/// The writes of one client, in the order they were made: kept in the pending writes file until
/// the server acknowledges them, sent one at a time on a worker thread and only while an ID token
/// is set, retried with a growing pause while the server cannot be reached or refuses them for
/// want of a valid token, dropped (reported to their completion, logged when there is none)
/// when the server refuses them for good. Acknowledged writes stay visible to each live listener
/// until that listener's own snapshot has caught up with them, so that its view never flickers.
/// Lives on the main thread; every method must be called there.
class WriteQueue final : public std::enable_shared_from_this<WriteQueue> {
public:
    /// `storePath` empty keeps the writes in memory only; documents remembered also go to `cache`.
    WriteQueue(std::shared_ptr<Connection> connection, const QString& storePath,
               std::shared_ptr<DocumentCache> cache);
    ~WriteQueue();

    /// Takes over the writes earlier runs left and starts sending. Call once, after construction.
    /// Writes another running process of the profile queued stay with that process; they are
    /// taken over once it has ended (checked now and then, and when waiting for pending writes).
    void start();
    /// Sends nothing more and gives up this process's claim on its queued writes, which stay in
    /// the file for the next client. For the end of the client that owns the queue.
    void stop();
    /// Stops, and closes the pending writes file: from now on this queue never touches the file
    /// again (writes made later stay in memory and are never sent).
    void close();
    /// Queues a write (durably when the queue has a file) and sends it in turn.
    void enqueue(const QString& path, const google::firestore::v1::Write& write,
                 std::function<void(const std::optional<core::Error>&)> completion);
    /// Every write not yet acknowledged, plus acknowledged ones some listener has not seen yet.
    const std::deque<PendingWrite>& writes() const { return m_writes; }
    /// The number of writes the server has not yet acknowledged or refused.
    int pendingCount() const;
    /// Runs `done` on the main thread once every write queued before this call is acknowledged
    /// or refused (at once when there is none), writes left by ended runs included.
    void waitForPendingWrites(std::function<void()> done);
    /// Why the writes are kept in memory only; empty when they are kept in the file.
    QString storeProblem() const { return m_storeProblem; }

    /// The bearer token changed. Nothing is sent while there is none; a write that waits for its
    /// next try after a refusal for want of a valid token goes at once when a new one is set.
    void tokenChanged(bool hasToken);
    /// A listener reached the server: a write waiting for its next try goes now.
    void serverReachable();

    /// Lets a live listener follow the queue.
    void addObserver(const std::shared_ptr<LiveQuery>& query);
    /// Forgets acknowledged writes every live listener has seen.
    void collectAcknowledged();
    /// The last known server version of a document, kept from reads and listener snapshots
    /// (none: not known or absent).
    std::optional<DocumentData> knownDocument(const QString& path) const { return m_known.value(path); }
    /// Records a document's server version (none: absent).
    void remember(const QString& path, const std::optional<DocumentData>& data);
    /// Applies the writes a read at `readTime` (microseconds) cannot contain to its documents.
    QList<DocumentSnapshot> overlay(const QList<DocumentSnapshot>& documents, qint64 readTime,
                                    const std::function<bool(const DocumentSnapshot&)>& matches) const;

private:
    void sendNext();
    /// Adds the writes of ended writers to the queue; returns how many.
    int adoptAbandoned();
    /// Adopts, and sends what was adopted.
    void takeOverAbandoned();
    void finished(qint64 sequence, bool ok, int code, const QString& message, qint64 commitTime);
    /// The server holds what an acknowledged write made of its document: remembered when that is known.
    void rememberAcknowledged(const PendingWrite& write);
    void notifyObservers();
    void settleWaiters();

    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<core::SerialWorker> m_worker;
    std::shared_ptr<DocumentCache> m_cache;
    std::unique_ptr<WriterLease> m_lease;
    PendingWriteStore m_store;
    QElapsedTimer m_sinceAdoption;
    QString m_storePath;
    QString m_storeProblem;
    std::deque<PendingWrite> m_writes;
    qint64 m_nextSequence = 1;
    bool m_inFlight = false;
    bool m_stopped = false;
    bool m_retryScheduled = false;
    bool m_reportedWaiting = false;
    int m_retryGeneration = 0;
    core::Backoff m_backoff;
    QList<std::weak_ptr<LiveQuery>> m_observers;
    QList<std::pair<qint64, std::function<void()>>> m_waiters;
    QHash<QString, std::optional<DocumentData>> m_known;
};

} // namespace tivra::sync::firestore

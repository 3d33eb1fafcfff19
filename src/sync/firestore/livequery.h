#pragma once

#include "sync/firestore/listenstream.h"
#include "sync/firestore/querydescription.h"
#include "sync/firestore/querysnapshot.h"

#include <QMap>

#include <memory>

namespace tivra::sync::firestore {

class WriteQueue;

/// What one live listener shows, on the main thread: the server's result set as its Listen
/// stream last delivered it, with this client's queued writes laid over it. A write shows at
/// once; the server's version of it replaces it without a change of its own; a write the server
/// refuses disappears again as the change that reverts it.
class LiveQuery final : public std::enable_shared_from_this<LiveQuery> {
public:
    LiveQuery(QueryDescription query, std::shared_ptr<WriteQueue> writes, SnapshotHandler handler);

    /// Takes a consistent snapshot of the server's result set (no snapshot: only the read time
    /// moved on) read at `readTime` (microseconds since the epoch).
    void serverSnapshot(const std::optional<QuerySnapshot>& snapshot, qint64 readTime);
    /// Hands a listener error on.
    void serverError(const core::Error& error);
    /// Recomputes the view soon (after the current main-thread work).
    void scheduleRefresh();
    /// Nothing is delivered after this.
    void stop() { m_active = false; }
    bool isActive() const { return m_active; }
    /// The read time of the last server snapshot; 0 before the first.
    qint64 readTime() const { return m_readTime; }

private:
    void refresh(bool fromServer);

    QueryDescription m_query;
    std::shared_ptr<WriteQueue> m_writes;
    SnapshotHandler m_handler;
    QMap<QString, DocumentSnapshot> m_server;
    QMap<QString, DocumentSnapshot> m_shown;
    qint64 m_readTime = 0;
    bool m_active = true;
    bool m_refreshScheduled = false;
    bool m_serverSnapshotDelivered = false;
};

} // namespace tivra::sync::firestore

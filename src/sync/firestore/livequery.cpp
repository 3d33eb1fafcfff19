/*
 * Merges the server's last result set with this client's queued writes and reports how the outcome
 * differs from what was shown before. Server snapshots and scheduled refreshes both end in
 * refresh(), which gets the overlaid documents from the write queue, compares them with m_shown
 * and calls the handler. The maps and flags have no lock, so calls must stay on the main thread.
 * Once m_active is false, the handler is no longer called.
 */
#include "sync/firestore/livequery.h"

#include "core/mainqueue.h"
#include "sync/firestore/writequeue.h"

namespace tivra::sync::firestore {

LiveQuery::LiveQuery(QueryDescription query, std::shared_ptr<WriteQueue> writes, SnapshotHandler handler)
    : m_query(std::move(query)), m_writes(std::move(writes)), m_handler(std::move(handler)) {}

void LiveQuery::serverSnapshot(const std::optional<QuerySnapshot>& snapshot, qint64 readTime) {
    if (!m_active)
        return;
    // The read time never moves back: after 500, an unknown time of 0 leaves it at 500.
    if (readTime > m_readTime)
        m_readTime = readTime;
    if (snapshot) {
        // A removal goes to the queue as nullopt, because the change itself still carries the
        // document's last seen data.
        for (const DocumentChange& change : snapshot->documentChanges)
            m_writes->remember(change.document.path(),
                               change.type == DocumentChange::Type::Removed
                                   ? std::nullopt
                                   : std::optional<DocumentData>(change.document.data()));
        // A snapshot lists the whole result set, so the map is rebuilt and documents missing from
        // it disappear.
        m_server.clear();
        for (const DocumentSnapshot& document : snapshot->documents)
            m_server.insert(document.path(), document);
    }
    // Both calls come after the read time and m_server are updated and before refresh(), so the
    // view is computed from the queue as they leave it.
    m_writes->collectAcknowledged();
    m_writes->serverReachable();
    if (snapshot)
        refresh(true);
}

void LiveQuery::serverError(const core::Error& error) {
    if (m_active)
        m_handler(std::nullopt, error);
}

void LiveQuery::scheduleRefresh() {
    // Several requests before the posted block runs lead to a single refresh.
    if (m_refreshScheduled || !m_active)
        return;
    m_refreshScheduled = true;
    // The block holds only a weak pointer, so it does not keep a released listener alive. The flag
    // is cleared before refresh(), so a request made from inside the handler schedules a new run.
    core::performOnMain([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->m_refreshScheduled = false;
            self->refresh(false);
        }
    });
}

void LiveQuery::refresh(bool fromServer) {
    if (!m_active)
        return;
    const QList<DocumentSnapshot> documents =
        m_writes->overlay(m_server.values(), m_readTime,
                          [this](const DocumentSnapshot& document) { return m_query.matches(document); });
    // Keyed by path, which makes the lookups below direct and puts the delivered documents in path
    // order.
    QMap<QString, DocumentSnapshot> next;
    for (const DocumentSnapshot& document : documents)
        next.insert(document.path(), document);

    // Changes compare the data only: the server's version of a queued write replaces it quietly.
    QuerySnapshot snapshot;
    // With a and b shown before, and b (new data) and c now, this reports a as removed, then b as
    // modified and c as added.
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
        if (!next.contains(it.key()))
            snapshot.documentChanges << DocumentChange{DocumentChange::Type::Removed, it.value()};
    for (auto it = next.cbegin(); it != next.cend(); ++it) {
        const auto old = m_shown.constFind(it.key());
        if (old == m_shown.cend())
            snapshot.documentChanges << DocumentChange{DocumentChange::Type::Added, it.value()};
        else if (old->data() != it->data())
            snapshot.documentChanges << DocumentChange{DocumentChange::Type::Modified, it.value()};
    }
    // Replaced even when nothing is delivered, so the next comparison starts from the newest
    // documents.
    m_shown = std::move(next);

    // The first snapshot from the server is always delivered, even when it changes nothing that
    // was shown before (it tells that the view is complete); before it, only queued writes show.
    const bool firstFromServer = fromServer && !m_serverSnapshotDelivered;
    if (snapshot.documentChanges.isEmpty() && !firstFromServer)
        return;
    // Set before the handler runs, so a refresh it triggers already counts as coming after the
    // first server snapshot.
    if (fromServer)
        m_serverSnapshotDelivered = true;
    snapshot.isFromCache = !m_serverSnapshotDelivered;
    snapshot.documents = m_shown.values();
    m_handler(snapshot, std::nullopt);
}

} // namespace tivra::sync::firestore

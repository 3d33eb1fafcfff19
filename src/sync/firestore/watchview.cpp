/*
 * Turns the responses of a Listen stream into snapshots of one query target. Document changes,
 * deletions and removals first collect in a pending map keyed by relative path, where an empty
 * value means the document left the result set. When a consistent point arrives, the pending map
 * is merged into the last delivered view, the two are compared, and the result becomes the new
 * view. The resume token moves forward only in that same step, so it never runs ahead of the
 * delivered documents. After a lost stream the owner calls streamRestarted before it feeds in
 * responses of the next one.
 */
#include "sync/firestore/watchview.h"

#include "sync/firestore/pendingwrite.h"
#include "sync/firestore/statuserror.h"
#include "sync/firestore/valuecodec.h"

#include <google/protobuf/util/time_util.h>

namespace tivra::sync::firestore {

namespace v1 = google::firestore::v1;

WatchView::WatchView(std::string documentsRoot, int targetId)
    : m_documentsRoot(std::move(documentsRoot)), m_targetId(targetId) {}

bool WatchView::concernsTarget(const google::protobuf::RepeatedField<int32_t>& ids) const {
    for (int32_t id : ids)
        if (id == m_targetId)
            return true;
    return false;
}

// Cuts the root and the slash after it: with root "projects/P/databases/(default)/documents", the
// name "projects/P/databases/(default)/documents/notes/7" becomes "notes/7". The strict size check
// keeps the offset within the string; a name that does not start with the root comes back whole.
QString WatchView::relativePath(const std::string& name) const {
    if (name.size() > m_documentsRoot.size() && name.compare(0, m_documentsRoot.size(), m_documentsRoot) == 0)
        return QString::fromStdString(name.substr(m_documentsRoot.size() + 1));
    return QString::fromStdString(name);
}

WatchView::Outcome WatchView::apply(const v1::ListenResponse& response) {
    Outcome outcome;
    switch (response.response_type_case()) {
    case v1::ListenResponse::kTargetChange: {
        const v1::TargetChange& change = response.target_change();
        // In the Listen protocol an empty target list means the change applies to all targets of
        // the stream.
        const bool global = change.target_ids().empty();
        if (!global && !concernsTarget(change.target_ids()))
            break;
        switch (change.target_change_type()) {
        case v1::TargetChange::RESET:
            // The view itself stays untouched here. It is needed at the next consistent point, to
            // report documents the server did not send again as removed.
            m_pending.clear();
            m_resetPending = true;
            m_current = false;
            break;
        case v1::TargetChange::CURRENT:
            m_current = true;
            break;
        case v1::TargetChange::REMOVE:
            m_current = false;
            outcome.error = change.has_cause()
                                ? StatusError::make(change.cause().code(),
                                                    QString::fromStdString(change.cause().message()))
                                : StatusError::make(int(grpc::StatusCode::CANCELLED),
                                                    QStringLiteral("The server removed the listen target"));
            // Returning here skips the token handling below, so a removed target leaves the
            // pending token as it was.
            return outcome;
        case v1::TargetChange::ADD:
        case v1::TargetChange::NO_CHANGE:
        default:
            break;
        }
        if (!change.resume_token().empty())
            m_pendingToken = change.resume_token();
        // The current flag stays set after a snapshot, so later global NO_CHANGE responses each
        // mark a new consistent point until a reset, a removal or a new stream clears it.
        if (global && change.target_change_type() == v1::TargetChange::NO_CHANGE && m_current) {
            outcome.snapshot = raiseSnapshot();
            outcome.readTime = m_readTimeTrusted && change.has_read_time() ? toMicros(change.read_time()) : 0;
            m_readTimeTrusted = true;
        }
        break;
    }
    case v1::ListenResponse::kDocumentChange: {
        const v1::DocumentChange& change = response.document_change();
        const QString path = relativePath(change.document().name());
        if (concernsTarget(change.target_ids())) {
            const std::string updateTime =
                change.document().has_update_time()
                    ? google::protobuf::util::TimeUtil::ToString(change.document().update_time())
                    : std::string();
            m_pending.insert(path, DocumentSnapshot(path, ValueCodec::toData(change.document().fields()),
                                                    QString::fromStdString(updateTime)));
        } else if (concernsTarget(change.removed_target_ids())) {
            // An empty value is kept rather than erasing the entry: the document may still be in
            // the view, and the merge must know to take it out.
            m_pending.insert(path, std::nullopt);
        }
        break;
    }
    case v1::ListenResponse::kDocumentDelete:
        if (concernsTarget(response.document_delete().removed_target_ids()))
            m_pending.insert(relativePath(response.document_delete().document()), std::nullopt);
        break;
    case v1::ListenResponse::kDocumentRemove:
        if (concernsTarget(response.document_remove().removed_target_ids()))
            m_pending.insert(relativePath(response.document_remove().document()), std::nullopt);
        break;
    case v1::ListenResponse::kFilter: {
        if (response.filter().target_id() != m_targetId)
            break;
        // The server's count of matching documents: a mismatch means deletions were missed
        // while resuming, so the result set is fetched again from scratch.
        QMap<QString, DocumentSnapshot> expected =
            m_resetPending ? QMap<QString, DocumentSnapshot>() : m_view;
        // Works out the size the next view would have, without changing any state. With 5
        // documents in the view, 1 new one and 2 removals pending, 4 are expected; a server count
        // of 5 then asks for a restart.
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
            if (it.value())
                expected.insert(it.key(), *it.value());
            else
                expected.remove(it.key());
        }
        if (expected.size() != response.filter().count())
            outcome.restartWithoutToken = true;
        break;
    }
    default:
        break;
    }
    return outcome;
}

// Merges the pending changes and returns the differences to the previous view, or nothing when
// there are none to report.
std::optional<QuerySnapshot> WatchView::raiseSnapshot() {
    QMap<QString, DocumentSnapshot> next = m_resetPending ? QMap<QString, DocumentSnapshot>() : m_view;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (it.value())
            next.insert(it.key(), *it.value());
        else
            next.remove(it.key());
    }
    m_pending.clear();
    m_resetPending = false;
    if (!m_pendingToken.empty())
        m_resumeToken = m_pendingToken;

    QuerySnapshot snapshot;
    // Removed documents carry their old content, because the new view no longer has them.
    for (auto it = m_view.cbegin(); it != m_view.cend(); ++it)
        if (!next.contains(it.key()))
            snapshot.documentChanges << DocumentChange{DocumentChange::Type::Removed, it.value()};
    for (auto it = next.cbegin(); it != next.cend(); ++it) {
        const auto old = m_view.constFind(it.key());
        if (old == m_view.cend())
            snapshot.documentChanges << DocumentChange{DocumentChange::Type::Added, it.value()};
        else if (!(old.value() == it.value()))
            snapshot.documentChanges << DocumentChange{DocumentChange::Type::Modified, it.value()};
    }
    m_view = std::move(next);
    // The first snapshot goes out even when it is empty, so that the listener learns that the
    // query has no results.
    if (m_delivered && snapshot.documentChanges.isEmpty())
        return std::nullopt;
    m_delivered = true;
    snapshot.documents = m_view.values();
    return snapshot;
}

// The view survives even a reset, since the next snapshot is compared with it. Clearing the
// current flag holds snapshots back until the new stream has sent CURRENT itself.
void WatchView::streamRestarted(bool reset) {
    m_pending.clear();
    m_current = false;
    m_readTimeTrusted = false;
    m_pendingToken.clear();
    if (reset) {
        m_resetPending = true;
        m_resumeToken.clear();
    }
}

} // namespace tivra::sync::firestore

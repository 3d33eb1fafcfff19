#pragma once

#include "core/error.h"
#include "sync/firestore/querysnapshot.h"

#include "google/firestore/v1/firestore.pb.h"

#include <QMap>

#include <optional>
#include <string>

namespace tivra::sync::firestore {

/// The listener's own view of one query target, built from the Listen stream's responses.
/// Changes collect until the server marks a consistent point (the target is CURRENT and a
/// NO_CHANGE target change with an empty target list arrives); then the differences to the
/// last delivered result set become one snapshot of added, modified and removed documents.
class WatchView final {
public:
    /// What one response led to.
    struct Outcome {
        std::optional<QuerySnapshot> snapshot;
        /// The server removed the target (for example, permission denied).
        std::optional<core::Error> error;
        /// The view cannot be trusted after resuming: listen again without a resume token.
        bool restartWithoutToken = false;
        /// At a consistent point: the server's read time (microseconds since the epoch), also
        /// when nothing changed; 0 otherwise, and 0 at the first consistent point of each
        /// stream: the Cloud Firestore emulator may date that one after writes it does not
        /// contain yet, so it cannot tell that this client's acknowledged writes are in it.
        qint64 readTime = 0;
    };

    /// `documentsRoot` is "projects/P/databases/(default)/documents"; `targetId` the id the
    /// listener asked for.
    WatchView(std::string documentsRoot, int targetId);

    /// Takes one response of the stream.
    Outcome apply(const google::firestore::v1::ListenResponse& response);
    /// A new stream starts: what the old one sent since its last consistent point is dropped
    /// (the server sends it again after the resume token). `reset` also forgets the result set
    /// itself: documents the new stream does not send again count as removed.
    void streamRestarted(bool reset);
    /// The resume token of the last delivered snapshot; empty before the first.
    std::string resumeToken() const { return m_resumeToken; }
    /// The result set as last delivered.
    const QMap<QString, DocumentSnapshot>& documents() const { return m_view; }

private:
    bool concernsTarget(const google::protobuf::RepeatedField<int32_t>& ids) const;
    QString relativePath(const std::string& name) const;
    std::optional<QuerySnapshot> raiseSnapshot();

    std::string m_documentsRoot;
    int m_targetId;
    QMap<QString, DocumentSnapshot> m_view;
    QMap<QString, std::optional<DocumentSnapshot>> m_pending;
    bool m_resetPending = true;
    bool m_current = false;
    bool m_delivered = false;
    bool m_readTimeTrusted = false;
    std::string m_pendingToken;
    std::string m_resumeToken;
};

} // namespace tivra::sync::firestore

#pragma once

#include "sync/firestore/documentsnapshot.h"

#include "google/firestore/v1/write.pb.h"

#include <google/protobuf/timestamp.pb.h>

#include "core/error.h"

#include <functional>
#include <optional>

namespace tivra::sync::firestore {

/// One write this client made, from the moment it is queued until the listeners have seen the
/// server's version of it.
struct PendingWrite {
    /// The row of the pending writes file (0 when the write is kept in memory only).
    qint64 id = 0;
    /// Position in this process's queue; writes are sent in ascending order.
    qint64 sequence = 0;
    /// "Collection/id" of the document written.
    QString path;
    /// The user whose ID token was set when the write was made (empty: not known); the write is
    /// only ever sent with that user's token.
    QString userId;
    /// The write as it goes on the wire.
    google::firestore::v1::Write write;
    /// True once it has been sent at least once (its outcome may have been lost on the way).
    bool attempted = false;
    /// The server's commit time in microseconds since the epoch once acknowledged; 0 while pending.
    qint64 acknowledgedAt = 0;
    /// Told the outcome on the main thread (not kept across restarts).
    std::function<void(const std::optional<core::Error>&)> completion;

    bool isAcknowledged() const { return acknowledgedAt != 0; }
    /// True for an add: a document that must not exist yet.
    bool isCreate() const;
    /// The document as this write leaves it, given the document before it (none: absent).
    std::optional<DocumentData> applyTo(const std::optional<DocumentData>& before) const;
};

/// A wire timestamp in microseconds since the epoch.
qint64 toMicros(const google::protobuf::Timestamp& timestamp);

} // namespace tivra::sync::firestore

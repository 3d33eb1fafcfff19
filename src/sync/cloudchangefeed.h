#pragma once

#include "core/error.h"
#include "sync/cloudcollection.h"
#include "sync/orderedpipeline.h"

#include <QObject>

#include <deque>
#include <optional>

namespace tivra::sync {

/// Feeds the changes a cloud store's live listener delivers into the local repository: each
/// change's document is opened on a worker thread, and the steps that apply them run on the main
/// thread strictly in delivery order, one after another. Use from the main thread.
class CloudChangeFeed final : public QObject {
    Q_OBJECT
public:
    /// Called on the main thread as a change is delivered, with the `userID` setting of the
    /// delivery: looks up what the main thread knows of the change (a local change the cloud has
    /// not acknowledged, what was opened of it before) and returns the work that opens its
    /// document on a worker (must be pure) and hands back the main-thread step that applies it.
    using Prepare = std::function<OrderedPipeline::Work(const firestore::DocumentChange& change,
                                                        const QString& password)>;

    /// `logPrefix` starts the log line of a failed delivery; `failureDomain` names the error of a
    /// delivery that carries neither data nor an error.
    CloudChangeFeed(QString logPrefix, QString failureDomain, Prepare prepare, QObject* parent = nullptr);

    /// Installs the live listener on the collection's documents of the `userID` setting as it is
    /// now; does nothing when it is installed already.
    void start(CloudCollection& collection);
    /// Removes the listener and drops the changes not yet applied, for good: nothing reaches the
    /// repository afterwards.
    void stop();
    /// Installs the listener again (the ID token changed), with the `userID` setting as it is now.
    void restart(CloudCollection& collection);
    /// True once `start` installed a listener.
    bool isStarted() const { return m_listener.isActive(); }
    /// True once the listener's first delivery has been applied in full.
    bool firstSnapshotApplied() const { return m_firstSnapshotApplied; }

signals:
    /// Every change of one delivery has been handed to the repository and notified.
    void snapshotApplied();
    /// The listener reported an error (already logged).
    void listenerFailed(const tivra::core::Error& error);

private:
    /// A delivered change waiting to be prepared; none marks the end of a delivery.
    struct Delivered {
        std::optional<firestore::DocumentChange> change;
        QString password;
    };

    void deliver(const std::optional<firestore::QuerySnapshot>& snapshot,
                 const std::optional<core::Error>& error);
    /// Prepares the waiting changes in delivery order, a few milliseconds' worth per turn of the
    /// main queue, so that a delivery of thousands never holds up the window.
    void prepareSome();

    QString m_logPrefix;
    QString m_failureDomain;
    Prepare m_prepare;
    OrderedPipeline m_changes;
    std::deque<Delivered> m_toPrepare;
    firestore::ListenerRegistration m_listener;
    bool m_firstSnapshotApplied = false;
    bool m_stopped = false;
};

} // namespace tivra::sync

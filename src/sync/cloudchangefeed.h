#pragma once

#include "core/error.h"
#include "data/result.h"
#include "sync/cloudcollection.h"
#include "sync/orderedpipeline.h"

#include <QObject>

namespace tivra::sync {

/// Feeds the changes a cloud store's live listener delivers into the local repository: each
/// change's document is opened on a worker thread, and the steps that apply them run on the main
/// thread strictly in delivery order, one after another. Use from the main thread.
class CloudChangeFeed final : public QObject {
    Q_OBJECT
public:
    /// Opens one change's document with `password` (any thread; must be pure) and returns the
    /// main-thread step that applies it. `heldLocally` tells whether the record had a local change
    /// the cloud had not acknowledged when the change was delivered.
    using Opener = std::function<OrderedPipeline::Step(const firestore::DocumentChange& change, const QString& password,
                                                       bool heldLocally)>;
    /// Tells on the main thread, as a change is delivered, whether its record has a local change
    /// not yet acknowledged.
    using HeldCheck = std::function<bool(const firestore::DocumentChange& change)>;

    /// `logPrefix` starts the log line of a failed delivery; `failureDomain` names the error of a
    /// delivery that carries neither data nor an error.
    CloudChangeFeed(QString logPrefix, QString failureDomain, Opener open, HeldCheck held, QObject* parent = nullptr);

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

    /// A repository completion that posts `notification` and then calls `done`.
    static data::Completion<bool> notifyThen(const QString& notification, std::function<void()> done);

signals:
    /// Every change of one delivery has been handed to the repository and notified.
    void snapshotApplied();
    /// The listener reported an error (already logged).
    void listenerFailed(const tivra::core::Error& error);

private:
    void deliver(const std::optional<firestore::QuerySnapshot>& snapshot, const std::optional<core::Error>& error);

    QString m_logPrefix;
    QString m_failureDomain;
    Opener m_open;
    HeldCheck m_held;
    OrderedPipeline m_changes;
    firestore::ListenerRegistration m_listener;
    bool m_firstSnapshotApplied = false;
    bool m_stopped = false;
};

} // namespace tivra::sync

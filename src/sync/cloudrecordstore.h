#pragma once

#include "core/error.h"
#include "core/orderedjson.h"
#include "core/result.h"
#include "data/openeddocuments.h"
#include "data/pendingchanges.h"
#include "sync/cloudchangefeed.h"
#include "sync/cloudcollection.h"
#include "sync/orderedpipeline.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace tivra::sync {

/// What sets one kind of record (folders, notes) apart in the cloud: its collection, its local
/// entity, which fields travel sealed, and how the repository reads and takes in a record.
struct CloudRecordKind {
    /// The collection of its documents.
    QString collection;
    /// The local entity its pending changes are recorded under.
    QString entity;
    /// The fields sealed with the user identifier.
    QStringList sealedFields;
    /// Names the store in the log.
    QString logName;
    /// Starts the log line of a failed listener delivery.
    QString listenerLogPrefix;
    /// The domain of a listener failure that carries no error.
    QString failureDomain;
    /// The stored record of an id in its encoded form (none: not stored).
    std::function<void(const QString& id, core::Completion<std::optional<core::OrderedFields>> done)>
        fetchLocal;
    /// Takes one delivered document, its sealed fields opened, into the repository; calls `done`
    /// once the repository has finished, telling whether the stored record now holds what the
    /// document carries. Main thread.
    std::function<void(firestore::DocumentChange::Type type, const firestore::DocumentData& fields,
                       std::function<void(bool holds)> done)>
        apply;
    /// Ids no document of this kind may carry (those of the built-in folders, for folders).
    QStringList reservedIds = {};
    /// Readies the opened fields of a delivered document for `apply` (what the repository takes
    /// in of them), or tells why the document is not taken over (empty: it is). None: the fields
    /// go as opened. Pure; runs on the worker that opened them.
    std::function<QString(firestore::DocumentData& fields)> ready = {};
};

/// The cloud side of one kind of record, the same for folders and notes. It sends the local
/// changes recorded as pending (`data::PendingChanges`) one after another, each as the record is
/// stored when it goes: sealed on a worker, then written to the record's document (created when
/// there is none) or deleting its documents. A change leaves the pending record once the server
/// holds it; one the server refuses for good is marked refused (one log line, and
/// `data::PendingChanges::changeRefused`) so that the changes behind it still go. Nothing is sent
/// without cloud sync on, a signed-in user and an ID token; a lookup that fails is tried again
/// later. It also feeds the live listener's deliveries into the repository: a document is taken
/// in only when its "id" is a text with more than white space and not one of the kind's reserved
/// ids, its "userId" is the signed-in user and every sealed field opens (and the kind readies what
/// it carries), and never over a record with a local change the cloud has not acknowledged. Of
/// several documents with one "id", the first in path order stands for the record. A document
/// delivered again with the data it had when it was last opened (data::OpenedDocuments) is not
/// opened again: its record holds it already, or it is refused again for the reason it was
/// then. Sealed fields that are not sealed texts in form refuse a document before any is opened.
/// Main thread.
class CloudRecordStore final : public QObject {
    Q_OBJECT
public:
    explicit CloudRecordStore(CloudRecordKind kind, QObject* parent = nullptr);

    /// Sends the pending changes, when sync is on and a token is at hand; returns at once.
    void sendPendingChanges();
    /// `sendPendingChanges` after the store's writer recorded `change`, which carries the record
    /// as the writer stored it: when that change goes (the record not changed again since), the
    /// record it carries is sealed and nothing is read back. A change that cannot go now is read
    /// from the store when it does, as after a restart.
    void sendRecorded(const data::PendingChange& change);
    /// Installs the live listener on the documents of the `userID` setting, now when an ID token
    /// is set, otherwise once one is.
    void startListening();
    /// The ID token changed: a listener waiting for it starts (or starts again), and the pending
    /// changes go.
    void tokenChanged();
    /// Removes the listener and stops sending, for the rest of the process: changes delivered and
    /// not yet taken in are dropped, and nothing is sent any more.
    void stop();

    /// True once the listener's first delivery has been taken in full.
    bool firstSnapshotApplied() const { return m_feed.firstSnapshotApplied(); }
    /// True when the database client has a usable configuration.
    bool isConfigured() const { return m_collection.isConfigured(); }
    /// True while a change is being sent, or changes wait that could be sent now.
    bool isSending() const;

    /// The fields of a delivered document with its sealed fields opened with `uid`, or why it
    /// is not taken over (`problem`). A removal needs only a good "id" (text, not only white space,
    /// not in `reservedIds`) and "userId". Every sealed
    /// field's form is checked before any is opened. Pure; any thread.
    struct Opened {
        firestore::DocumentData fields;
        QString problem;
        /// The problem came from opening with the keys, and stays while the data and the user do.
        bool problemFromKeys = false;
    };
    static Opened open(const firestore::DocumentSnapshot& document, const QStringList& sealedFields,
                       const QString& uid, bool removal = false, const QStringList& reservedIds = {});
    /// A digest of a document's data (SHA-256, hex): equal data, equal digest. Pure; any thread.
    static QString digest(const firestore::DocumentData& data);

signals:
    /// Every change of one delivery has been taken in and notified.
    void snapshotApplied();
    /// The listener reported an error (already logged).
    void listenerFailed(const tivra::core::Error& error);
    /// Nothing is left to send for now (all sent, or sending has to wait).
    void sendingSettled();

private:
    bool maySend() const;
    void sendNext();
    void send(const data::PendingChange& change);
    void sendRecord(const data::PendingChange& change, const core::OrderedFields& fields, const QString& uid);
    /// What a change sent to a document: for the user `uid`, data of digest `digest`.
    struct Sent {
        QString uid;
        QString digest;
    };
    void finished(const data::PendingChange& change, const CloudCollection::Outcome& outcome,
                  const Sent& sent = {});
    void stopSending();
    /// Looks up on the main thread what is known of a delivered change and returns the work that
    /// opens its document.
    OrderedPipeline::Work prepare(const firestore::DocumentChange& change, const QString& uid);
    /// A delivered document as the main thread hands it to `takeIn`.
    struct Delivered {
        firestore::DocumentChange change;
        QString uid;
        bool heldLocally = false;
        std::optional<data::OpenedDocument> opened;
    };
    /// Opens a delivered document (on a worker: reads only `m_kind`) and returns the step that takes it in.
    OrderedPipeline::Step takeIn(const Delivered& delivered);
    /// Takes in a document whose sealed fields are opened (`fields`) or whose record holds it
    /// already (`alreadyHeld`, `fields` as delivered).
    void applyInOrder(const Delivered& delivered, const firestore::DocumentData& fields,
                      const QString& digest, bool alreadyHeld, std::function<void()> done);
    bool held(const QString& id) const;
    /// Remembers what was opened of the document at `path`; stored soon, with what follows it.
    void rememberOpened(const QString& path, const QString& uid, const QString& recordId,
                        const data::OpenedDocument& opened);
    /// Counts what one delivery cost and, after a listener's first delivery, logs it.
    void deliveryApplied();

    /// What the documents of the delivery being taken in cost.
    struct DeliveryCost {
        int documents = 0;
        int opened = 0; ///< opened with derived keys
        int known = 0;  ///< known from before: no key derived
    };

    CloudRecordKind m_kind;
    CloudCollection m_collection;
    OrderedPipeline m_sealing;
    CloudChangeFeed m_feed;
    QTimer m_retry;
    DeliveryCost m_cost;
    bool m_firstDeliveryPending = false;
    bool m_sending = false;
    bool m_wantsListener = false;
    bool m_stopped = false;
    /// The paths of the delivered documents of each record id.
    QHash<QString, QSet<QString>> m_paths;
    /// The latest change of each record handed over by the store's writer with its record, until
    /// it goes.
    QHash<QString, data::PendingChange> m_recorded;
};

} // namespace tivra::sync

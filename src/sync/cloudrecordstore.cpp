/*
 * Carries one kind of record both ways between the local store and its cloud collection. Outgoing
 * changes go one at a time: `sendNext` takes the first waiting change, `send` finds its fields,
 * `sendRecord` seals them on a worker, and `finished` settles the result and moves on to the next.
 * Incoming documents pass through `prepare` on the main thread, `takeIn` on a worker and
 * `applyInOrder` back on the main thread. Both directions share `PendingChanges`, which shields
 * records with local changes from delivered data, and `OpenedDocuments`, whose digests spare
 * opening the same data twice.
 */
#include "sync/cloudrecordstore.h"

#include "core/log.h"
#include "core/settings.h"
#include "sync/logcategories.h"
#include "sync/sealedtext.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>

namespace tivra::sync {

using data::PendingChange;
using data::PendingChanges;
using data::PendingKind;
using firestore::DocumentChange;

namespace {
/// How long a change waits after its documents could not be looked up.
constexpr int retryMilliseconds = 5000;
const QString idField = QStringLiteral("id");
// Overwritten with the current user when a record is sent, and compared with that user when a
// document is opened.
const QString userIdField = QStringLiteral("userId");
} // namespace

// `kind` is moved from first, so the later initialisers must read `m_kind`; this works because
// `m_kind` is declared before the collection and the feed.
CloudRecordStore::CloudRecordStore(CloudRecordKind kind, QObject* parent)
    : QObject(parent), m_kind(std::move(kind)), m_collection(m_kind.collection),
      m_feed(m_kind.listenerLogPrefix, m_kind.failureDomain,
             [this](const DocumentChange& change, const QString& uid) { return prepare(change, uid); }) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &CloudRecordStore::sendPendingChanges);
    // Slots run in the order they are connected: the cost is logged and reset first, then the
    // outside hears of the delivery, and sending comes last.
    connect(&m_feed, &CloudChangeFeed::snapshotApplied, this, &CloudRecordStore::deliveryApplied);
    connect(&m_feed, &CloudChangeFeed::snapshotApplied, this, &CloudRecordStore::snapshotApplied);
    // The first delivery lifts the wait in `maySend`, so changes held back until then go now.
    connect(&m_feed, &CloudChangeFeed::snapshotApplied, this, &CloudRecordStore::sendPendingChanges);
    connect(&m_feed, &CloudChangeFeed::listenerFailed, this, &CloudRecordStore::listenerFailed);
}

// Asked again before each change, so turning sync off or losing the token takes effect at the next
// one; a change already on its way is not called back.
bool CloudRecordStore::maySend() const {
    const core::Settings& settings = core::Settings::shared();
    // Where a listener runs, its first delivery is taken in first: it must still see which
    // records have local changes (a deletion sent before it would let the record come back).
    return !m_stopped && settings.cloudSyncActive() && !settings.userID().isEmpty() &&
           m_collection.isConfigured() && m_collection.hasIdToken() &&
           (!m_wantsListener || m_feed.firstSnapshotApplied());
}

// A change waiting out the retry pause does not count as sending, which matches the
// `sendingSettled` emitted when the pause begins.
bool CloudRecordStore::isSending() const {
    return m_sending ||
           (maySend() && !m_retry.isActive() && !PendingChanges::shared().waiting(m_kind.entity).isEmpty());
}

// A call during a run does nothing: `finished` goes on to `sendNext`, which reads the waiting list
// anew and so finds changes recorded meanwhile.
void CloudRecordStore::sendPendingChanges() {
    if (!m_sending)
        sendNext();
}

void CloudRecordStore::sendRecorded(const PendingChange& change) {
    // Kept only when it may go now: one that waits (for sync, a user, a token) is read when it goes.
    if (change.record && maySend())
        m_recorded.insert(change.recordId, change);
    // The hand-over only supplies the fields. What goes next is still the first waiting change, so
    // this one may stay behind others.
    sendPendingChanges();
}

// Also reached when there was nothing to send at all, so `sendingSettled` does not prove that a
// change went.
void CloudRecordStore::stopSending() {
    m_sending = false;
    emit sendingSettled();
}

// Goes on with a run or begins one; `m_sending` stays true from one change to the next and drops
// only when nothing may go, nothing waits or a retry is due.
void CloudRecordStore::sendNext() {
    if (!maySend())
        return stopSending();
    const QList<PendingChange> waiting = PendingChanges::shared().waiting(m_kind.entity);
    if (waiting.isEmpty())
        return stopSending();
    m_sending = true;
    // A run begun by a new token or a delivery makes the scheduled retry needless.
    m_retry.stop();
    send(waiting.first());
}

// Taking the hand-over removes it whether or not it gets used. It serves only when its sequence
// matches: if change 7 was handed over but change 8 is the one going, the fields are read from the
// store instead.
void CloudRecordStore::send(const PendingChange& change) {
    const QString uid = core::Settings::shared().userID();
    // The record as the writer stored it with this very change, when it was handed over.
    const PendingChange recorded = m_recorded.take(change.recordId);
    // A deletion needs no fields, so it skips the sealing worker. It cannot overtake an earlier
    // upload, because only one change is under way at a time.
    if (change.kind == PendingKind::Delete) {
        m_collection.deleteAll(change.recordId, uid,
                               [this, change](const auto& outcome) { finished(change, outcome); });
        return;
    }
    // The stored user may differ from the one signed in now, and `open` refuses a document whose
    // "userId" is not the signed-in user. Only a field that is already there is replaced; none is
    // added.
    const auto sendFields = [this, change, uid](core::OrderedFields fields) {
        for (auto& [key, value] : fields)
            if (key == userIdField)
                value = uid;
        sendRecord(change, fields, uid);
    };
    if (recorded.record && recorded.sequence == change.sequence)
        return sendFields(*recorded.record);
    m_kind.fetchLocal(change.recordId, [this, change, sendFields](
                                           const core::Result<std::optional<core::OrderedFields>>& stored) {
        // A failed read says nothing about the record, so the change stays pending and is tried
        // after the pause.
        if (!stored.isSuccess())
            return finished(change, {CloudCollection::Outcome::Kind::TryLater, stored.error(), {}});
        if (!stored.value())
            return finished(change, {}); // gone since: its deletion is recorded on its own
        sendFields(*stored.value());
    });
}

// The outer lambda runs on a worker and uses only copies, including the list of sealed fields. The
// step it returns works with the store's members and belongs to the main thread.
void CloudRecordStore::sendRecord(const PendingChange& change, const core::OrderedFields& fields,
                                  const QString& uid) {
    m_sealing.enqueue([this, change, fields, uid, sealed = m_kind.sealedFields]() -> OrderedPipeline::Step {
        firestore::DocumentData data;
        QString problem;
        for (const auto& [key, value] : fields) {
            if (!sealed.contains(key)) {
                data.insert(key, value);
                continue;
            }
            const SealedText::Sealed text = SealedText::seal(value, uid);
            // The first problem is the one reported. The loop still runs to its end, but with a
            // problem set the data is never handed to the collection.
            if (!text.ok() && problem.isEmpty())
                problem =
                    QStringLiteral("Error converting to dictionary: ") + SealedText::describe(*text.error);
            data.insert(key, text.text);
        }
        // The digest covers the sealed texts exactly as sent, the form in which the document is
        // delivered back, so `takeIn` can compare the two.
        const Sent sent{uid, problem.isEmpty() ? digest(data) : QString()};
        return [this, change, data, problem, sent](std::function<void()> done) {
            // A sealing problem counts as a refusal rather than a retry, so the changes behind it
            // are not held up.
            if (!problem.isEmpty())
                finished(change, {CloudCollection::Outcome::Kind::Refused,
                                  core::Error::component(m_kind.logName, problem),
                                  {}});
            else
                m_collection.upsert(
                    change.recordId, sent.uid, data, change.kind == PendingKind::Upload,
                    [this, change, sent](const auto& outcome) { finished(change, outcome, sent); });
            // Frees the pipeline without waiting for the collection's answer; `m_sending` is what
            // keeps the next change back until then.
            done();
        };
    });
}

// Every sent or abandoned change ends here. `sent` is empty for a deletion and for a change that
// never reached the collection, so nothing is remembered for those.
void CloudRecordStore::finished(const PendingChange& change, const CloudCollection::Outcome& outcome,
                                const Sent& sent) {
    // The writer's hand-over of this very change, should it have come in after the change went
    // (read from the store), is done with too.
    if (const auto recorded = m_recorded.constFind(change.recordId);
        recorded != m_recorded.cend() && recorded->sequence == change.sequence)
        m_recorded.erase(recorded);
    core::Error error;
    switch (outcome.kind) {
    case CloudCollection::Outcome::Kind::Done:
        if (!PendingChanges::shared().settle(change, &error)) {
            core::Log::line(lcSync(), m_kind.logName,
                            QStringLiteral("The sent change could not be recorded: ") +
                                error.localizedDescription());
            break;
        }
        // The document now holds the record as stored, unless the record changed again since:
        // when it comes back (at the next start), it needs no opening.
        if (!outcome.path.isEmpty() && !sent.digest.isEmpty() && !held(change.recordId)) {
            // The empty problem text marks data that was taken in well; `takeIn` then treats an
            // equal digest as already held.
            rememberOpened(outcome.path, sent.uid, change.recordId, {sent.digest, QString()});
        }
        break;
    case CloudCollection::Outcome::Kind::TryLater:
        // Tried again after a pause, or at once when a new token arrives.
        m_sending = false;
        // Returning without `sendNext` matters: the same change is still first in the list and
        // would be tried again at once, without end. It goes after 5000 ms, and the changes behind
        // it wait as well.
        m_retry.start(retryMilliseconds);
        emit sendingSettled();
        return;
    case CloudCollection::Outcome::Kind::Refused: {
        const QString reason = outcome.error ? outcome.error->localizedDescription() : QString();
        core::Log::line(
            lcSync(), m_kind.logName,
            QStringLiteral("The cloud refused the change of %1 %2 for good; it stays on this machine: %3")
                .arg(m_kind.entity, change.recordId, reason));
        if (!PendingChanges::shared().refuse(change, reason, &error))
            core::Log::line(lcSync(), m_kind.logName,
                            QStringLiteral("The refusal could not be recorded: ") +
                                error.localizedDescription());
        break;
    }
    }
    sendNext();
}

// Without a token only the wish is noted, and `tokenChanged` starts the feed later. From here on
// `maySend` holds outgoing changes back until the first delivery is in.
void CloudRecordStore::startListening() {
    m_wantsListener = true;
    if (m_collection.hasIdToken() && !m_feed.isStarted()) {
        // Set before the feed starts, so that the delivery it brings is the one `deliveryApplied`
        // logs.
        m_firstDeliveryPending = true;
        m_feed.start(m_collection);
    }
}

// `m_stopped` is never cleared, so `maySend` stays false. A change still under way may yet reach
// `finished`, and even a retry timer started there finds nothing allowed to go.
void CloudRecordStore::stop() {
    m_stopped = true;
    m_recorded.clear();
    m_wantsListener = false;
    m_retry.stop();
    m_feed.stop();
}

// When the token has been emptied nothing is done here; `maySend` already holds the changes back.
void CloudRecordStore::tokenChanged() {
    if (m_collection.hasIdToken()) {
        if (m_wantsListener) {
            m_firstDeliveryPending = true;
            m_feed.restart(m_collection);
        }
        m_retry.stop();
        sendPendingChanges();
    }
}

// Asked afresh at several stages, because a local change can be recorded while a document is being
// opened or the repository is working.
bool CloudRecordStore::held(const QString& id) const {
    return PendingChanges::shared().isPending(m_kind.entity, id);
}

QString CloudRecordStore::digest(const firestore::DocumentData& data) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Digests are remembered and compared later, so the byte format must stay fixed. Another
    // stream version could change them for equal data, and the documents would be opened again.
    stream.setVersion(QDataStream::Qt_6_4);
    stream << data; // a map: its keys in order
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The checks run from cheap to costly, and the first that fails decides the problem told. On
// failure `fields` may be partly filled, so callers must look at `problem` first.
CloudRecordStore::Opened CloudRecordStore::open(const firestore::DocumentSnapshot& document,
                                                const QStringList& sealedFields, const QString& uid,
                                                bool removal, const QStringList& reservedIds) {
    Opened opened;
    const firestore::DocumentData& data = document.data();
    const QVariant id = data.value(idField);
    // The type is checked before the text, since a number such as 5 would otherwise pass as "5".
    if (id.typeId() != QMetaType::QString || id.toString().isEmpty()) {
        opened.problem = QStringLiteral("its \"id\" is not a non-empty text");
        return opened;
    }
    if (id.toString().trimmed().isEmpty()) {
        opened.problem = QStringLiteral("its \"id\" is only white space");
        return opened;
    }
    if (reservedIds.contains(id.toString())) {
        opened.problem = QStringLiteral("its \"id\" is reserved for a built-in folder");
        return opened;
    }
    // The empty user is ruled out on its own, as it would otherwise equal an empty "userId".
    if (uid.isEmpty() || document.stringValue(userIdField) != uid) {
        opened.problem = QStringLiteral("its \"userId\" is not the signed-in user");
        return opened;
    }
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        opened.fields.insert(it.key(), document.stringValue(it.key()));
    // A removal only has to name its record, so its sealed fields stay sealed in `fields`.
    if (removal)
        return opened;
    // Fields that cannot open whatever the key refuse the document before any key is derived.
    for (const QString& field : sealedFields) {
        if (const std::optional<OpenError> problem = SealedText::formProblem(document.stringValue(field))) {
            opened.problem = QStringLiteral("its sealed field \"%1\" does not open (not a sealed text: %2)")
                                 .arg(field, SealedText::describe(*problem));
            return opened;
        }
    }
    for (const QString& field : sealedFields) {
        const SealedText::Opened text = SealedText::open(document.stringValue(field), uid);
        if (!text.ok()) {
            opened.problem = QStringLiteral("its sealed field \"%1\" does not open (%2)")
                                 .arg(field, SealedText::describe(*text.error));
            // A failed key derivation is not the fault of the data. It is left unmarked, so the
            // refusal is not remembered and the document gets another try when delivered again.
            opened.problemFromKeys = *text.error != OpenError::KeyDerivationFailure;
            return opened;
        }
        opened.fields.insert(field, text.text);
    }
    return opened;
}

OrderedPipeline::Work CloudRecordStore::prepare(const DocumentChange& change, const QString& uid) {
    // Whether the record is held is noted at delivery and asked again in `applyInOrder`. If a
    // local change is pending now but settled while the worker runs, the second question alone
    // would let this older data replace it.
    Delivered delivered{change, uid, held(change.document.stringValue(idField)), std::nullopt};
    if (change.type != DocumentChange::Type::Removed && !uid.isEmpty())
        delivered.opened = data::OpenedDocuments::shared().find(m_kind.entity, change.document.path(), uid);
    return [this, delivered] { return takeIn(delivered); };
}

OrderedPipeline::Step CloudRecordStore::takeIn(const Delivered& delivered) {
    // Runs on a worker: opens the document; the repository work follows on the main thread.
    const DocumentChange& change = delivered.change;
    const QString path = change.document.path();
    const bool removal = change.type == DocumentChange::Type::Removed;
    const QString dataDigest = removal ? QString() : digest(change.document.data());
    // An equal digest means the outcome is known, so no key is derived: a remembered problem is
    // logged again, and otherwise the record is treated as already holding the data.
    if (delivered.opened && delivered.opened->digest == dataDigest) {
        if (!delivered.opened->problem.isEmpty()) {
            return [this, path, problem = delivered.opened->problem](std::function<void()> done) {
                ++m_cost.documents;
                ++m_cost.known;
                core::Log::line(lcSync(), m_kind.logName,
                                QStringLiteral("Document %1 is not taken over: %2").arg(path, problem));
                done();
            };
        }
        return [this, delivered, dataDigest](std::function<void()> done) {
            ++m_cost.documents;
            ++m_cost.known;
            // The fields go in still sealed. That is enough, because with `alreadyHeld` set only
            // the "id" is read and `apply` is not reached.
            applyInOrder(delivered, delivered.change.document.data(), dataDigest, true, std::move(done));
        };
    }
    // From here the data is new or changed since it was remembered, or it is a removal.
    Opened opened = open(change.document, m_kind.sealedFields, delivered.uid, removal, m_kind.reservedIds);
    if (opened.problem.isEmpty() && !removal && m_kind.ready) {
        // Refused for what it carries: that stays while the data does, like a failed opening.
        opened.problem = m_kind.ready(opened.fields);
        opened.problemFromKeys = !opened.problem.isEmpty();
    }
    if (!opened.problem.isEmpty()) {
        return [this, delivered, path, opened, dataDigest](std::function<void()> done) {
            ++m_cost.documents;
            if (opened.problemFromKeys)
                ++m_cost.opened;
            core::Log::line(lcSync(), m_kind.logName,
                            QStringLiteral("Document %1 is not taken over: %2").arg(path, opened.problem));
            // Cheap refusals are told again; one that took deriving keys is remembered.
            if (opened.problemFromKeys)
                rememberOpened(path, delivered.uid, delivered.change.document.stringValue(idField),
                               {dataDigest, opened.problem});
            done();
        };
    }
    return [this, delivered, fields = opened.fields, dataDigest, removal](std::function<void()> done) {
        ++m_cost.documents;
        // A removal derives no key, so it counts as a document but not as opened.
        if (!removal)
            ++m_cost.opened;
        applyInOrder(delivered, fields, dataDigest, false, std::move(done));
    };
}

// Settles which document stands for the record, then whether local changes bar it, and only then
// calls `apply`. Each way out calls `done`, directly or once the repository has finished, to tell
// the pipeline that this step is over.
void CloudRecordStore::applyInOrder(const Delivered& delivered, const firestore::DocumentData& fields,
                                    const QString& dataDigest, bool alreadyHeld, std::function<void()> done) {
    const DocumentChange::Type type = delivered.change.type;
    const QString path = delivered.change.document.path();
    const QString id = fields.value(idField).toString();
    // Creates an empty set for a new id. The reference must not be used after
    // `m_paths.remove(id)`.
    QSet<QString>& paths = m_paths[id];
    if (type == DocumentChange::Type::Removed) {
        // Done before the early return below, so the removed path is forgotten even when another
        // document keeps the record alive.
        data::OpenedDocuments::shared().forget(
            m_kind.entity, path, [logName = m_kind.logName, path](const core::Error& error) {
                core::Log::line(lcSync(), logName,
                                QStringLiteral("Cannot forget the removed document %1: %2")
                                    .arg(path, error.localizedDescription()));
            });
        paths.remove(path);
        if (!paths.isEmpty())
            return done(); // another document still stands for the record
        m_paths.remove(id);
    } else {
        // The path is noted before the checks for local changes, so a document held back still
        // counts when duplicates are compared.
        paths.insert(path);
        // With paths "a" and "b" for one id, "b" is taken in if it comes first, and "a" replaces
        // it on arrival. If "a" is there already, "b" is only logged.
        const QString first = *std::min_element(paths.cbegin(), paths.cend());
        if (path != first) {
            core::Log::line(lcSync(), m_kind.logName,
                            QStringLiteral("Document %1 is not taken over: document %2 has the same \"id\"")
                                .arg(path, first));
            return done();
        }
    }
    // This machine's own writes not yet acknowledged are in the local store already, possibly
    // with later changes: their data never replaces what is stored.
    if (delivered.heldLocally || delivered.change.document.hasPendingWrites() || held(id))
        return done();
    if (alreadyHeld)
        return done(); // its record holds it already: nothing changes, nothing is announced
    m_kind.apply(type, fields, [this, delivered, id, path, dataDigest, done = std::move(done)](bool holds) {
        // Asked once more because a local change may have come in while the repository worked; the
        // stored record would then no longer match this digest.
        if (holds && delivered.change.type != DocumentChange::Type::Removed && !held(id))
            rememberOpened(path, delivered.uid, id, {dataDigest, QString()});
        done();
    });
}

// The failure handler captures copies rather than the store, so it does not depend on the store's
// lifetime. A failure is only logged, the cost being that the document may have to be opened
// again.
void CloudRecordStore::rememberOpened(const QString& path, const QString& uid, const QString& recordId,
                                      const data::OpenedDocument& opened) {
    data::OpenedDocuments::shared().remember(
        m_kind.entity, path, uid, recordId, opened,
        [logName = m_kind.logName, path](const core::Error& error) {
            core::Log::line(lcSync(), logName,
                            QStringLiteral("Cannot remember the opened document %1: %2")
                                .arg(path, error.localizedDescription()));
        });
}

// The three counts need not add up: seven known documents, two opened and one removal give
// documents 10, opened 2, known 7.
void CloudRecordStore::deliveryApplied() {
    if (m_firstDeliveryPending) {
        m_firstDeliveryPending = false;
        core::Log::line(
            lcSync(), m_kind.logName,
            QStringLiteral("The listener's first delivery: documents %1, opened %2, known from before %3")
                .arg(m_cost.documents)
                .arg(m_cost.opened)
                .arg(m_cost.known));
    }
    // Reset after each delivery, logged or not, or the next count would include this one.
    m_cost = {};
}

} // namespace tivra::sync

/*
 * Keeps a client's writes in order, commits them to Firestore one at a time and shows their effect
 * to listeners before the server confirms it. A write passes from enqueue through the file store
 * to sendNext, which commits it on the worker; finished then takes the result on the main thread
 * and retries, acknowledges or drops it. Flags for a commit in flight, a scheduled retry and a
 * stopped queue gate sendNext, so it can be called after any change of state. Acknowledged writes
 * stay in the deque until the live listeners' read times reach them, and overlay applies them
 * until then. Sequence numbers rise along the deque, which the waiters depend on.
 */
#include "sync/firestore/writequeue.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "core/serialworker.h"
#include "sync/firestore/connection.h"
#include "sync/firestore/documentcache.h"
#include "sync/firestore/livequery.h"
#include "sync/firestore/logcategories.h"
#include "sync/firestore/statuserror.h"
#include "sync/firestore/writerlease.h"

#include <QDateTime>
#include <QMap>

namespace tivra::sync::firestore {

namespace v1 = google::firestore::v1;

namespace {
const QString component = QStringLiteral("Firestore");
constexpr std::chrono::seconds callDeadline(30);
// The least time between two checks for abandoned writes that serverReachable starts.
constexpr qint64 adoptionIntervalMs = 30000;

/// Failures that may go away by themselves: the write is tried again later.
bool worthRetrying(int code) {
    // An expired token gives UNAUTHENTICATED, which a new token can cure, so such a write must not
    // be dropped.
    const auto status = grpc::StatusCode(code);
    return StatusError::isTransient(status) || status == grpc::StatusCode::UNAUTHENTICATED ||
           status == grpc::StatusCode::CANCELLED;
}
} // namespace

// The pause limit is read through the member, not the parameter, which has already been moved
// from. This works because m_connection is declared before m_backoff and so is initialized first.
WriteQueue::WriteQueue(std::shared_ptr<Connection> connection, const QString& storePath,
                       std::shared_ptr<DocumentCache> cache)
    : m_connection(std::move(connection)), m_worker(std::make_unique<core::SerialWorker>()),
      m_cache(std::move(cache)), m_storePath(storePath),
      m_backoff(std::chrono::seconds(1), m_connection->configuration().longestRetryPause) {}

// Defined here because the header only forward-declares SerialWorker and WriterLease, and
// unique_ptr needs the complete types to destroy them.
WriteQueue::~WriteQueue() = default;

void WriteQueue::start() {
    if (m_storePath.isEmpty()) {
        m_storeProblem = QStringLiteral("no pending writes file was given");
        return;
    }
    // The lease comes before the store is opened, because its name is handed to the store.
    m_lease = std::make_unique<WriterLease>(m_storePath);
    const core::Result<void> opened =
        m_store.open(m_storePath, m_connection->configuration().databaseName(), m_lease->name());
    m_storeProblem = opened.isSuccess() ? QString() : opened.error().localizedDescription();
    if (!opened.isSuccess()) {
        core::Log::line(
            lcFirestore(), component,
            QStringLiteral("Pending cloud writes are kept in memory only: %1").arg(m_storeProblem));
        return;
    }
    // The timer runs only once the store is open. Without a file it stays invalid, and
    // serverReachable never looks for abandoned writes.
    m_sinceAdoption.start();
    const int adopted = adoptAbandoned();
    if (adopted > 0) {
        // They were made by whoever was signed in then: they wait for a signed-in user's token.
        core::Log::line(
            lcFirestore(), component,
            QStringLiteral("%1 cloud writes left by the last run are queued%2")
                .arg(adopted)
                .arg(m_connection->hasIdToken() ? QString() : QStringLiteral(" until a user is signed in")));
        notifyObservers();
        // The weak pointer turns the call into nothing if the queue is gone by the time it runs.
        core::performOnMain([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->sendNext();
        });
    }
}

// Adopted writes get fresh sequence numbers and join the end of the deque, which keeps the numbers
// rising. With writes 1 to 3 queued, two adopted ones become 4 and 5. Gives 0 when the store is
// not open or the lease has been given up.
int WriteQueue::adoptAbandoned() {
    if (!m_lease || !m_store.isOpen())
        return 0;
    int adopted = 0;
    for (const QString& owner : m_store.otherOwners()) {
        if (!m_lease->isAbandoned(owner))
            continue;
        for (PendingWrite& write : m_store.adopt(owner, m_connection->userId())) {
            write.sequence = m_nextSequence++;
            m_writes.push_back(std::move(write));
            ++adopted;
        }
    }
    return adopted;
}

void WriteQueue::takeOverAbandoned() {
    // Without a signed-in user they could only be refused; they wait for a run that has one.
    if (!m_connection->hasIdToken())
        return;
    // Restarted even when nothing is found, so that frequent calls of serverReachable do not
    // search the file each time.
    m_sinceAdoption.start();
    const int adopted = adoptAbandoned();
    if (adopted == 0)
        return;
    core::Log::line(
        lcFirestore(), component,
        QStringLiteral("%1 cloud writes left by another run of this profile are queued").arg(adopted));
    notifyObservers();
    sendNext();
}

void WriteQueue::enqueue(const QString& path, const v1::Write& write,
                         std::function<void(const std::optional<core::Error>&)> completion) {
    PendingWrite pending;
    pending.path = path;
    pending.write = write;
    pending.sequence = m_nextSequence++;
    pending.userId = m_connection->userId();
    pending.completion = std::move(completion);
    // Stored before it can be sent, so a write that is cut off during its commit is already in the
    // file. A failed append is only logged: the write still goes out from memory.
    if (m_store.isOpen()) {
        const core::Result<void> stored = m_store.append(pending);
        if (!stored.isSuccess())
            core::Log::line(lcFirestore(), component,
                            QStringLiteral("Write to %1 is kept in memory only: %2")
                                .arg(path, stored.error().localizedDescription()));
    }
    m_writes.push_back(std::move(pending));
    notifyObservers();
    sendNext();
}

int WriteQueue::pendingCount() const {
    int count = 0;
    for (const PendingWrite& write : m_writes)
        if (!write.isAcknowledged())
            ++count;
    return count;
}

// Adopts first, so that writes of ended runs count among those waited for. Sequence numbers start
// at 1, which leaves 0 free to mean that nothing is pending.
void WriteQueue::waitForPendingWrites(std::function<void()> done) {
    takeOverAbandoned();
    qint64 last = 0;
    // The numbers rise along the deque, so the last match is the highest one still pending.
    for (const PendingWrite& write : m_writes)
        if (!write.isAcknowledged())
            last = write.sequence;
    if (last == 0) {
        core::performOnMain(std::move(done));
        return;
    }
    m_waiters.append({last, std::move(done)});
}

// A waiter is done once its number lies below the first pending one. If write 4 is the first
// pending, a waiter for 3 runs and a waiter for 5 stays; with nothing pending, all of them run.
void WriteQueue::settleWaiters() {
    qint64 firstPending = 0;
    for (const PendingWrite& write : m_writes)
        if (!write.isAcknowledged()) {
            firstPending = write.sequence;
            break;
        }
    for (int i = 0; i < m_waiters.size();) {
        if (firstPending == 0 || m_waiters[i].first < firstPending) {
            // Taken out of the list before it is posted, so it runs once. The index stays put,
            // because the next waiter moves into this place.
            auto done = std::move(m_waiters[i].second);
            m_waiters.removeAt(i);
            core::performOnMain(std::move(done));
        } else {
            ++i;
        }
    }
}

void WriteQueue::tokenChanged(bool hasToken) {
    if (!hasToken)
        return;
    // A write refused for want of a valid token goes again at once with the new one.
    if (m_retryScheduled) {
        // Makes the waiting timer harmless: if it was set with generation 2, the count is now 3,
        // and its callback returns without sending.
        ++m_retryGeneration;
        m_retryScheduled = false;
        m_backoff.reset();
    }
    sendNext();
}

void WriteQueue::serverReachable() {
    // Another process of this profile may have ended with writes still queued.
    if (m_sinceAdoption.isValid() && m_sinceAdoption.hasExpired(adoptionIntervalMs))
        takeOverAbandoned();
    if (!m_retryScheduled)
        return;
    ++m_retryGeneration;
    m_retryScheduled = false;
    m_backoff.reset();
    sendNext();
}

// Does not cancel a commit already handed to the worker; it only keeps sendNext from posting
// another.
void WriteQueue::stop() {
    m_stopped = true;
    m_lease.reset();
}

void WriteQueue::close() {
    stop();
    m_store.close();
}

void WriteQueue::sendNext() {
    // Sent without a token, a write could only be refused: it waits for one.
    if (m_stopped || m_inFlight || m_retryScheduled || !m_connection->hasIdToken())
        return;
    // Acknowledged writes may still lie at the front for the listeners' sake, so the first one not
    // acknowledged is the next to send.
    auto next = std::find_if(m_writes.begin(), m_writes.end(),
                             [](const PendingWrite& write) { return !write.isAcknowledged(); });
    if (next == m_writes.end())
        return;
    // Both users must be known for a write to be held back. If either identifier is empty, the
    // write is sent with the current token.
    if (const QString user = m_connection->userId();
        !next->userId.isEmpty() && !user.isEmpty() && next->userId != user) {
        // Made while another user was signed in: it waits in the file for that user's token.
        core::Log::line(
            lcFirestore(), component,
            QStringLiteral("Write to %1 was made by another user; it stays queued until they sign in")
                .arg(next->path));
        m_store.release(next->id);
        // Moved out before the erase destroys the entry, and called only when the queue is
        // consistent again, since it may well queue another write.
        auto completion = std::move(next->completion);
        m_writes.erase(next);
        notifyObservers();
        settleWaiters();
        if (completion)
            completion(StatusError::make(int(grpc::StatusCode::PERMISSION_DENIED),
                                         QStringLiteral("The write was made by another user")));
        return sendNext();
    }
    // Read before the flag is set, so it is false on the first try. Only a later try may take
    // ALREADY_EXISTS as its own earlier success.
    const bool retry = next->attempted;
    if (!next->attempted) {
        next->attempted = true;
        m_store.markAttempted(next->id);
    }
    m_inFlight = true;
    // The worker gets its own copy of the write and a shared connection and touches no member of
    // the queue. The weak pointer is locked only back on the main thread.
    m_worker->post([connection = m_connection, weak = weak_from_this(), sequence = next->sequence,
                    write = next->write, retry] {
        auto context = connection->newContext(callDeadline);
        v1::CommitRequest request;
        request.set_database(connection->configuration().databaseName().toStdString());
        *request.add_writes() = write;
        v1::CommitResponse response;
        const grpc::Status status = connection->stub().Commit(context.get(), request, &response);
        // 0 stands for no commit time, as when a repeated add is answered with ALREADY_EXISTS;
        // finished then uses the local clock.
        const qint64 commitTime =
            status.ok() && response.has_commit_time() ? toMicros(response.commit_time()) : 0;
        // An add whose earlier try reached the server without its answer coming back finds its
        // own document there (the identifier is random, so nobody else made it).
        const bool ok =
            status.ok() || (retry && write.has_current_document() && !write.current_document().exists() &&
                            status.error_code() == grpc::StatusCode::ALREADY_EXISTS);
        core::performOnMain([weak, sequence, ok, code = int(status.error_code()),
                             message = QString::fromStdString(status.error_message()), commitTime] {
            if (auto self = weak.lock())
                self->finished(sequence, ok, code, message, commitTime);
        });
    });
}

void WriteQueue::finished(qint64 sequence, bool ok, int code, const QString& message, qint64 commitTime) {
    m_inFlight = false;
    // Looked up by sequence number because writes queued during the commit invalidate iterators
    // into the deque.
    auto it = std::find_if(m_writes.begin(), m_writes.end(),
                           [sequence](const PendingWrite& write) { return write.sequence == sequence; });
    if (it == m_writes.end())
        return;

    // The write stays where it is and unacknowledged, so the next sendNext picks the same one.
    // Later writes wait behind it, which keeps the order.
    if (!ok && worthRetrying(code)) {
        // Logged once per outage, not at each failed try.
        if (!m_reportedWaiting) {
            core::Log::line(lcFirestore(), component,
                            QStringLiteral("Write to %1 is waiting: the server cannot be reached "
                                           "(%2); it stays queued and is sent again")
                                .arg(it->path, message));
            m_reportedWaiting = true;
        }
        m_retryScheduled = true;
        // The callback keeps the generation of this retry. When tokenChanged or serverReachable
        // has raised the count meanwhile, it must not clear a newer retry's flag or send early.
        core::performOnMainAfter(int(m_backoff.next().count()),
                                 [weak = weak_from_this(), generation = ++m_retryGeneration] {
                                     auto self = weak.lock();
                                     if (!self || generation != self->m_retryGeneration)
                                         return;
                                     self->m_retryScheduled = false;
                                     self->sendNext();
                                 });
        return;
    }

    // A final refusal resets the pause too, since it shows that the server answers.
    m_backoff.reset();
    if (m_reportedWaiting) {
        core::Log::line(lcFirestore(), component,
                        QStringLiteral("The server answers again; queued writes are being sent"));
        m_reportedWaiting = false;
    }
    auto completion = std::move(it->completion);
    // A moved-from function has an unspecified state, and an acknowledged entry can stay in the
    // deque for some time, so it is cleared explicitly.
    it->completion = nullptr;
    // The file needs the write no longer, whether it was accepted or refused. An accepted one
    // lives on in memory only, for overlay.
    m_store.remove(it->id);
    std::optional<core::Error> error;
    if (ok) {
        // Milliseconds times 1000 give microseconds, the unit of the commit and read times it is
        // compared with.
        it->acknowledgedAt = commitTime != 0 ? commitTime : QDateTime::currentMSecsSinceEpoch() * 1000;
        rememberAcknowledged(*it);
    } else {
        error = StatusError::make(code, message.isEmpty()
                                            ? QStringLiteral("The operation failed with status %1").arg(code)
                                            : message);
        // Its completion's owner tells what the write was for; one left by an earlier run has none.
        if (!completion)
            core::Log::line(lcFirestore(), component,
                            QStringLiteral("Write to %1 was refused and is dropped: %2")
                                .arg(it->path, error->description));
        m_writes.erase(it);
    }
    notifyObservers();
    collectAcknowledged();
    // Runs after the queue has been updated, so a completion may queue further writes. Waiters are
    // settled after it and therefore hear of the end later than the write's own completion.
    if (completion)
        completion(error);
    settleWaiters();
    sendNext();
}

void WriteQueue::addObserver(const std::shared_ptr<LiveQuery>& query) {
    m_observers.append(query);
    // A listener that joins late would otherwise not show the writes already queued until the next
    // change.
    if (!m_writes.empty())
        query->scheduleRefresh();
}

// Also clears out listeners that are gone or no longer active; nothing else removes them from the
// list.
void WriteQueue::notifyObservers() {
    for (int i = 0; i < m_observers.size();) {
        if (auto query = m_observers[i].lock(); query && query->isActive()) {
            query->scheduleRefresh();
            ++i;
        } else {
            m_observers.removeAt(i);
        }
    }
}

// The slowest live listener decides. With read times 500 and 300 the limit is 300: a write
// acknowledged at 250 at the front goes, one at 400 stays and ends the loop. A listener with read
// time 0 holds all of them back, and without live listeners the acknowledged writes at the front
// go at once.
void WriteQueue::collectAcknowledged() {
    std::optional<qint64> seenByAll;
    for (const auto& observer : std::as_const(m_observers))
        if (auto query = observer.lock(); query && query->isActive())
            seenByAll = std::min(seenByAll.value_or(query->readTime()), query->readTime());
    while (!m_writes.empty() && m_writes.front().isAcknowledged() &&
           (!seenByAll || m_writes.front().acknowledgedAt <= *seenByAll))
        m_writes.pop_front();
}

void WriteQueue::remember(const QString& path, const std::optional<DocumentData>& data) {
    m_known.insert(path, data);
    if (m_cache)
        m_cache->remember(path, data);
}

void WriteQueue::rememberAcknowledged(const PendingWrite& write) {
    // A masked update only tells the whole document when the version before it is known.
    const bool masked = write.write.has_update() && write.write.has_update_mask();
    // A document known to be absent counts like an unknown one here, as both leave nothing to
    // apply the mask to.
    const auto known = m_known.constFind(write.path);
    if (masked && (known == m_known.cend() || !known.value()))
        return;
    // An unmasked write does not need the earlier version, so an empty base will do.
    remember(write.path, write.applyTo(known == m_known.cend() ? std::nullopt : known.value()));
}

// Gathers the result of the applicable writes for each path first and tests it against the query
// only at the end, so that states between two writes never show.
QList<DocumentSnapshot>
WriteQueue::overlay(const QList<DocumentSnapshot>& documents, qint64 readTime,
                    const std::function<bool(const DocumentSnapshot&)>& matches) const {
    QMap<QString, DocumentSnapshot> result;
    for (const DocumentSnapshot& document : documents)
        result.insert(document.path(), document);

    QMap<QString, std::pair<std::optional<DocumentData>, bool>> touched;
    for (const PendingWrite& write : m_writes) {
        // A read at 500 already contains a write acknowledged at 400, while a read at 300 does not
        // and needs it applied. With a read time of 0 no acknowledged write is skipped.
        if (write.isAcknowledged() && write.acknowledgedAt <= readTime)
            continue;
        auto it = touched.find(write.path);
        if (it == touched.end()) {
            std::optional<DocumentData> base;
            // A document missing from the read may still exist outside the query's matches. The
            // last known version is then the base, so that an update can bring it into the
            // results.
            if (const auto found = result.constFind(write.path); found != result.cend())
                base = found->data();
            else
                base = knownDocument(write.path);
            it = touched.insert(write.path, {base, false});
        }
        // Writes to the same path build on each other in queue order. The flag stays true once any
        // of them is unacknowledged.
        it->first = write.applyTo(it->first);
        it->second = it->second || !write.isAcknowledged();
    }
    for (auto it = touched.cbegin(); it != touched.cend(); ++it) {
        const QString updateTime = result.value(it.key()).updateTime();
        if (it->first) {
            DocumentSnapshot document(it.key(), *it->first, updateTime, it->second);
            if (matches(document)) {
                result.insert(it.key(), document);
                continue;
            }
        }
        // Reached when the writes delete the document or change it so that it no longer matches.
        result.remove(it.key());
    }
    return result.values();
}

} // namespace tivra::sync::firestore

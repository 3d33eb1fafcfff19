/*
 * Runs one query as a Listen stream on its own thread and opens it again after each loss until
 * stopped. Responses go through a WatchView, which turns them into snapshots, errors and read
 * times; these are queued to the main thread, where the handler runs. The view outlives the
 * individual streams, so its resume token lets the next one continue from there. The mutex guards
 * the stop flag and the current call's context, which is how stop() reaches a blocked read.
 */
#include "sync/firestore/listenstream.h"

#include "core/backoff.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "sync/firestore/connection.h"
#include "sync/firestore/logcategories.h"
#include "sync/firestore/statuserror.h"
#include "sync/firestore/watchview.h"

namespace tivra::sync::firestore {

namespace v1 = google::firestore::v1;

namespace {
constexpr int targetId = 1;
} // namespace

ListenStream::ListenStream(std::shared_ptr<Connection> connection, QueryDescription query,
                           ServerSnapshotHandler handler)
    : m_connection(std::move(connection)), m_query(std::move(query)), m_handler(std::move(handler)),
      m_active(std::make_shared<std::atomic_bool>(true)) {}

ListenStream::~ListenStream() {
    stop();
}

void ListenStream::start() {
    m_thread = std::thread([this] { run(); });
}

void ListenStream::stop() {
    // Cleared first so that deliveries already queued on the main thread are dropped. The flag is
    // shared with them because they may run after this object is gone.
    m_active->store(false);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Cancelling ends a blocked Read(), and the notification below ends a pause; without both,
        // join() could wait a long time.
        if (m_context)
            m_context->TryCancel();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ListenStream::dropStreamForTesting() {
    std::lock_guard lock(m_mutex);
    if (m_context)
        m_context->TryCancel();
}

// True when the full time has passed, false when stop() cut it short or came before it.
bool ListenStream::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, duration, [this] { return m_stopping; });
}

void ListenStream::deliver(std::optional<QuerySnapshot> snapshot, std::optional<core::Error> error,
                           qint64 readTime) {
    core::performOnMain([active = m_active, handler = m_handler, snapshot = std::move(snapshot),
                         error = std::move(error), readTime] {
        if (active->load())
            handler(snapshot, error, readTime);
    });
}

void ListenStream::run() {
    WatchView view(m_connection->documentsRoot(), targetId);
    core::Backoff backoff(std::chrono::seconds(1), m_connection->configuration().longestRetryPause);
    bool reportedLoss = false;
    bool resetNext = true;

    for (;;) {
        auto context = m_connection->newContext();
        {
            std::lock_guard lock(m_mutex);
            // Checked under the same lock that publishes the context, so stop() either finds a
            // context to cancel or is noticed here.
            if (m_stopping)
                return;
            m_context = context.get();
        }
        // Without a resume token the server sends the full result again, so the view must start
        // afresh; with one, it keeps its state.
        view.streamRestarted(resetNext || view.resumeToken().empty());
        resetNext = false;

        auto stream = m_connection->stub().Listen(context.get());
        v1::ListenRequest request;
        request.set_database(m_connection->configuration().databaseName().toStdString());
        v1::Target* target = request.mutable_add_target();
        target->set_target_id(targetId);
        target->mutable_query()->set_parent(m_connection->documentsRoot());
        *target->mutable_query()->mutable_structured_query() = m_query.toStructuredQuery();
        if (!view.resumeToken().empty())
            target->set_resume_token(view.resumeToken());

        bool targetRemoved = false;
        if (stream->Write(request)) {
            v1::ListenResponse response;
            while (stream->Read(&response)) {
                WatchView::Outcome outcome = view.apply(response);
                if (outcome.snapshot) {
                    backoff.reset();
                    if (reportedLoss)
                        core::Log::line(lcFirestore(), QStringLiteral("Firestore"),
                                        QStringLiteral("Listener connected again"));
                    reportedLoss = false;
                    deliver(std::move(outcome.snapshot), std::nullopt, outcome.readTime);
                } else if (outcome.readTime != 0) {
                    // A read time without a snapshot is still passed on, with both optionals
                    // empty.
                    deliver(std::nullopt, std::nullopt, outcome.readTime);
                }
                if (outcome.error) {
                    deliver(std::nullopt, outcome.error);
                    targetRemoved = true;
                    break;
                }
                if (outcome.restartWithoutToken) {
                    resetNext = true;
                    // Dropping the token is a normal part of the protocol, not an outage, so it
                    // does not wait out the backoff.
                    backoff.retryAtOnce();
                    break;
                }
            }
        }
        // After a break the call is still open, and Finish() would wait for the server to end it.
        context->TryCancel();
        const grpc::Status status = stream->Finish();
        {
            std::lock_guard lock(m_mutex);
            // The context is destroyed at the end of this pass, so the pointer must be cleared
            // before stop() could use it.
            m_context = nullptr;
            if (m_stopping)
                return;
        }
        // Skipped when the loop ended the stream itself: the error has been delivered already, or
        // a fresh start is due. Otherwise transient failures are retried quietly, logged once per
        // outage until a snapshot arrives, and other failures reach the handler. Retrying goes on
        // in every case.
        if (!targetRemoved && !resetNext) {
            if (status.ok() || status.error_code() == grpc::StatusCode::CANCELLED ||
                StatusError::isTransient(status.error_code())) {
                if (!reportedLoss && !status.ok() && status.error_code() != grpc::StatusCode::CANCELLED) {
                    core::Log::line(
                        lcFirestore(), QStringLiteral("Firestore"),
                        QStringLiteral("Listener lost its connection (%1); resuming when the server answers")
                            .arg(QString::fromStdString(status.error_message())));
                    reportedLoss = true;
                }
            } else {
                deliver(std::nullopt, StatusError::fromStatus(status));
            }
        }
        // Wait before the next try, longer each time.
        if (!pause(backoff.next()))
            return;
    }
}

} // namespace tivra::sync::firestore

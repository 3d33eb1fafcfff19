/*
 * Carries listener deliveries through two queues: m_toPrepare holds changes until the main thread
 * has time to prepare them, and m_changes runs the prepared work and applies it in order. An empty
 * entry closes each delivery and becomes the step that emits snapshotApplied. Failed deliveries
 * bypass both queues and are only logged and signalled.
 */
#include "sync/cloudchangefeed.h"

#include "core/log.h"
#include "core/settings.h"
#include "sync/logcategories.h"

#include <QElapsedTimer>
#include <QTimer>

namespace tivra::sync {

namespace {
/// The longest the main thread prepares delivered changes before it handles other events.
constexpr qint64 longestTurnMilliseconds = 8;
} // namespace

CloudChangeFeed::CloudChangeFeed(QString logPrefix, QString failureDomain, Prepare prepare, QObject* parent)
    : QObject(parent), m_logPrefix(std::move(logPrefix)), m_failureDomain(std::move(failureDomain)),
      m_prepare(std::move(prepare)) {}

void CloudChangeFeed::start(CloudCollection& collection) {
    if (m_stopped || m_listener.isActive())
        return;
    const QString userId = core::Settings::shared().userID();
    m_listener = collection.listen(
        userId, [this](const auto& snapshot, const auto& error) { deliver(snapshot, error); });
}

void CloudChangeFeed::stop() {
    // Set first and never reset, so a late delivery is ignored and neither start nor restart can
    // install a listener again.
    m_stopped = true;
    m_toPrepare.clear();
    m_listener.remove();
    m_changes.stop();
}

void CloudChangeFeed::restart(CloudCollection& collection) {
    m_listener.remove();
    start(collection);
}

void CloudChangeFeed::deliver(const std::optional<firestore::QuerySnapshot>& snapshot,
                              const std::optional<core::Error>& error) {
    if (m_stopped)
        return;
    if (error) {
        core::Log::line(lcSync(), m_logPrefix + error->localizedDescription());
        emit listenerFailed(*error);
        return;
    }
    if (!snapshot) {
        const QString reason = QStringLiteral("Failed to read details");
        core::Log::line(lcSync(), m_logPrefix + reason);
        emit listenerFailed(core::Error::component(m_failureDomain, reason));
        return;
    }
    // Read once per delivery and stored with each change, so changes prepared in a later turn
    // still use the value from when they arrived.
    const QString password = core::Settings::shared().userID();
    // A non-empty queue means a turn is already scheduled and will reach the new entries; starting
    // another would put two chains of turns to work.
    const bool idle = m_toPrepare.empty();
    for (const firestore::DocumentChange& change : snapshot->documentChanges)
        m_toPrepare.push_back(Delivered{change, password});
    // Added even when the delivery has no changes, so an empty collection also reaches
    // firstSnapshotApplied.
    m_toPrepare.push_back(Delivered{std::nullopt, QString()});
    if (idle)
        prepareSome();
}

void CloudChangeFeed::prepareSome() {
    QElapsedTimer turn;
    turn.start();
    // The time is checked between changes only, so one slow preparation can exceed the 8
    // milliseconds.
    while (!m_toPrepare.empty() && turn.elapsed() < longestTurnMilliseconds) {
        const Delivered delivered = std::move(m_toPrepare.front());
        m_toPrepare.pop_front();
        if (delivered.change) {
            m_changes.enqueue(m_prepare(*delivered.change, delivered.password));
            continue;
        }
        // Goes through the same pipeline as the changes, so it runs after the steps queued before
        // it; done() releases the next one.
        m_changes.enqueueStep([this](std::function<void()> done) {
            m_firstSnapshotApplied = true;
            emit snapshotApplied();
            done();
        });
    }
    if (!m_toPrepare.empty())
        QTimer::singleShot(0, this, &CloudChangeFeed::prepareSome);
}

} // namespace tivra::sync

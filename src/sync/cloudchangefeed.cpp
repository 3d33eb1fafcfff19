#include "sync/cloudchangefeed.h"

#include "core/log.h"
#include "core/notificationcenter.h"
#include "core/settings.h"

namespace tivra::sync {

CloudChangeFeed::CloudChangeFeed(QString logPrefix, QString failureDomain, Opener open, HeldCheck held, QObject* parent)
    : QObject(parent), m_logPrefix(std::move(logPrefix)), m_failureDomain(std::move(failureDomain)), m_open(std::move(open)),
      m_held(std::move(held)) {}

void CloudChangeFeed::start(CloudCollection& collection) {
    if (m_stopped || m_listener.isActive())
        return;
    const QString userId = core::Settings::shared().userID();
    m_listener = collection.listen(userId, [this](const auto& snapshot, const auto& error) { deliver(snapshot, error); });
}

void CloudChangeFeed::stop() {
    m_stopped = true;
    m_listener.remove();
    m_changes.stop();
}

void CloudChangeFeed::restart(CloudCollection& collection) {
    m_listener.remove();
    start(collection);
}

data::Completion<bool> CloudChangeFeed::notifyThen(const QString& notification, std::function<void()> done) {
    return [notification, done = std::move(done)](const data::Result<bool>&) {
        core::NotificationCenter::defaultCenter().post(notification);
        done();
    };
}

void CloudChangeFeed::deliver(const std::optional<firestore::QuerySnapshot>& snapshot,
                              const std::optional<core::Error>& error) {
    if (m_stopped)
        return;
    if (error) {
        core::Log::line(m_logPrefix + error->localizedDescription());
        emit listenerFailed(*error);
        return;
    }
    if (!snapshot) {
        const QString reason = QStringLiteral("Failed to read details");
        core::Log::line(m_logPrefix + reason);
        emit listenerFailed(core::Error::component(m_failureDomain, reason));
        return;
    }
    const QString password = core::Settings::shared().userID();
    for (const firestore::DocumentChange& change : snapshot->documentChanges) {
        const bool held = m_held && m_held(change);
        m_changes.enqueue([open = m_open, change, password, held] { return open(change, password, held); });
    }
    m_changes.enqueueStep([this](std::function<void()> done) {
        m_firstSnapshotApplied = true;
        emit snapshotApplied();
        done();
    });
}

} // namespace tivra::sync

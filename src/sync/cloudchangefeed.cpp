#include "sync/cloudchangefeed.h"

#include "core/log.h"
#include "core/settings.h"

namespace tivra::sync {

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
    m_stopped = true;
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
    for (const firestore::DocumentChange& change : snapshot->documentChanges)
        m_changes.enqueue(m_prepare(change, password));
    m_changes.enqueueStep([this](std::function<void()> done) {
        m_firstSnapshotApplied = true;
        emit snapshotApplied();
        done();
    });
}

} // namespace tivra::sync

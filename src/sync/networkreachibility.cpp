/*
 * Keeps one connected flag current from one of two sources chosen in the constructor: the system's
 * network backend, or a timer that polls the interfaces. Both reduce what they see to usable or
 * not and pass it to pathUpdated, which queues apply on the main thread. Only apply writes the
 * flag and signals a change.
 */
#include "sync/networkreachibility.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "sync/logcategories.h"

#include <QNetworkInterface>
#include <QPointer>

namespace tivra::sync {

NetworkReachibility::NetworkReachibility(QObject* parent) : QObject(parent) {
    QNetworkInformation* information = QNetworkInformation::instance();
    // instance() is null until a backend has been loaded. One loaded earlier in the process is
    // reused, and loading is tried only when there is none or it lacks reachability.
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        information = QNetworkInformation::instance();
    }
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability)) {
        core::Log::line(lcSync(), QStringLiteral("NetworkReachibility"),
                        QStringLiteral("no network information backend, polling the interfaces"));
        startFallback();
        return;
    }
    m_source = information->backendName();
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { pathUpdated(isUsable(reachability)); });
    // The backend already knows the current path: that is the first update.
    pathUpdated(isUsable(information->reachability()));
}

bool NetworkReachibility::isUsable(QNetworkInformation::Reachability reachability) {
    // Site, Local and Unknown all count as not connected.
    return reachability == QNetworkInformation::Reachability::Online;
}

bool NetworkReachibility::anyInterfaceUsable() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        if (!interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

void NetworkReachibility::pathUpdated(bool usable) {
    QPointer<NetworkReachibility> self(this);
    core::performOnMain([self, usable] {
        if (self)
            self->apply(usable);
    });
}

void NetworkReachibility::apply(bool usable) {
    // The flag starts false, so a first update of false emits nothing, while the updates true,
    // true, false emit twice.
    if (m_isConnected == usable)
        return;
    m_isConnected = usable;
    emit isConnectedChanged();
}

void NetworkReachibility::startFallback() {
    m_source = QStringLiteral("interfaces");
    m_poll.setInterval(fallbackIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { pathUpdated(anyInterfaceUsable()); });
    // The timer first fires after 5000 ms, so the call below reports the current state without
    // that wait.
    m_poll.start();
    pathUpdated(anyInterfaceUsable());
}

} // namespace tivra::sync

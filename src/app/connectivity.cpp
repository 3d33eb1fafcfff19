/*
 * Passes on the connected flag and change signal of a network monitor that it owns as a child
 * object.
 */
#include "app/connectivity.h"

#include "sync/networkreachibility.h"

namespace tivra::app {

Connectivity& Connectivity::shared() {
    // Never deleted, so the reference stays valid until the process ends.
    static Connectivity* connectivity = new Connectivity;
    return *connectivity;
}

Connectivity::Connectivity(QObject* parent)
    : QObject(parent), m_reachability(new sync::NetworkReachibility(this)) {
    connect(m_reachability, &sync::NetworkReachibility::isConnectedChanged, this,
            &Connectivity::isConnectedChanged);
}

bool Connectivity::isConnected() const {
    return m_reachability->isConnected();
}

} // namespace tivra::app

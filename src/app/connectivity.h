#pragma once

#include <QObject>

namespace tivra::sync {
class NetworkReachibility;
}

namespace tivra::app {

/// Whether the machine has a usable network path, as the views see it: one flag and its change
/// signal, following a network monitor of its own. Main thread.
class Connectivity final : public QObject {
    Q_OBJECT
public:
    /// The one the window uses.
    static Connectivity& shared();
    /// Starts monitoring at once (tests make their own).
    explicit Connectivity(QObject* parent = nullptr);

    /// True while the current network path is usable; false until the first update arrives.
    bool isConnected() const;

signals:
    void isConnectedChanged();

private:
    sync::NetworkReachibility* m_reachability;
};

} // namespace tivra::app

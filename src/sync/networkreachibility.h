#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <QString>
#include <QTimer>

namespace tivra::sync {

/// Tells the window whether the machine has a usable network path: one flag, `isConnected`,
/// false until the first path update arrives. Updates come from the system's network
/// information backend (reachability); when no backend loads, the network interfaces are
/// polled instead. However an update arrives, the flag changes only on the main thread, in a
/// later turn of the event loop, and an update that arrives after the object is gone does nothing.
class NetworkReachibility final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
public:
    /// How often the fallback polls the interfaces, in milliseconds.
    static constexpr int fallbackIntervalMs = 5000;

    /// Starts monitoring at once.
    explicit NetworkReachibility(QObject* parent = nullptr);

    /// True while the current network path is usable.
    bool isConnected() const { return m_isConnected; }
    /// The source of updates: the backend's name, or "interfaces" for the polling fallback.
    QString source() const { return m_source; }

    /// True for the reachability levels that count as a usable path (only full Internet access).
    static bool isUsable(QNetworkInformation::Reachability reachability);
    /// True when some interface other than loopback is up and running with an address.
    static bool anyInterfaceUsable();

    /// Hands one path update to the main thread; callable from any thread.
    void pathUpdated(bool usable);

signals:
    void isConnectedChanged();

private:
    void apply(bool usable);
    void startFallback();

    bool m_isConnected = false;
    QString m_source;
    QTimer m_poll;
};

} // namespace tivra::sync

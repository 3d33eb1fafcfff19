/*
 * Asks the desktop's settings portal for its colour scheme over D-Bus and keeps the last answer as
 * an optional appearance. The constructor subscribes to changes and sends one asynchronous read;
 * both answers pass through `fromValue` into `setPreferred`, which alone writes the stored value
 * and signals. Until the first answer arrives the preference is none.
 */
#include "app/colorschemeportal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tivra::app {

namespace {
/// "color-scheme" values.
constexpr uint preferDark = 1;
constexpr uint preferLight = 2;
} // namespace

ColorSchemePortal::ColorSchemePortal(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    if (!bus.isConnected())
        return;
    QDBusConnection connection = bus;
    // Subscribed before the read is sent, so that a change made while the read is under way is not
    // missed.
    connection.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                       SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    read << settingsNamespace << key;
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // No portal, or one without the setting: the palette decides.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        setPreferred(fromValue(reply.arguments().constFirst()));
    });
}

std::optional<Appearance> ColorSchemePortal::fromValue(const QVariant& value) {
    QVariant inner = value;
    // `Read` answers with the value inside two variants; `SettingChanged` with one.
    for (int depth = 0; depth < 3; ++depth) {
        // Each round takes off one wrapper, already decoded or still a raw argument: a `uint` 1
        // inside two variants is bare after two rounds and gives Dark.
        if (inner.metaType() == QMetaType::fromType<QDBusVariant>())
            inner = inner.value<QDBusVariant>().variant();
        else if (inner.metaType() == QMetaType::fromType<QDBusArgument>())
            inner = qdbus_cast<QDBusVariant>(inner.value<QDBusArgument>()).variant();
        else
            break;
    }
    // `toUInt` would also convert a text such as "1", so other types are turned away first.
    if (inner.metaType() != QMetaType::fromType<uint>() && inner.metaType() != QMetaType::fromType<int>())
        return std::nullopt;
    switch (inner.toUInt()) {
    case preferDark:
        return Appearance::Dark;
    case preferLight:
        return Appearance::Light;
    default:
        return std::nullopt;
    }
}

void ColorSchemePortal::settingChanged(const QString& group, const QString& name, const QDBusVariant& value) {
    if (group == settingsNamespace && name == key)
        setPreferred(fromValue(value.variant()));
}

void ColorSchemePortal::setPreferred(std::optional<Appearance> preferred) {
    if (m_preferred == preferred)
        return;
    m_preferred = preferred;
    emit preferredChanged();
}

} // namespace tivra::app

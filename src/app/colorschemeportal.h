#pragma once

#include "app/theme.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include <optional>

class QDBusVariant;

namespace tivra::app {

/// The colour scheme the desktop prefers, as the freedesktop appearance portal tells it: its
/// "color-scheme" setting, read once with `Read` and followed through `SettingChanged`. Says
/// nothing while no portal answers or while the desktop has no preference. Main thread only.
class ColorSchemePortal final : public QObject {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString settingsNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString key = QStringLiteral("color-scheme");

    /// Asks the portal on `bus` (the session bus unless a test gives another) and listens for changes.
    explicit ColorSchemePortal(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);

    /// The appearance the desktop prefers; none while unknown or without preference.
    std::optional<Appearance> preferred() const { return m_preferred; }

    /// The appearance a "color-scheme" value stands for (1 dark, 2 light), unwrapping the
    /// variants it comes in; none for 0 (no preference) and anything else.
    static std::optional<Appearance> fromValue(const QVariant& value);

signals:
    /// `preferred()` changed.
    void preferredChanged();

private slots:
    void settingChanged(const QString& group, const QString& name, const QDBusVariant& value);

private:
    void setPreferred(std::optional<Appearance> preferred);

    std::optional<Appearance> m_preferred;
};

} // namespace tivra::app

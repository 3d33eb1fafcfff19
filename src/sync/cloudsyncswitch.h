#pragma once

#include "core/result.h"

#include <QObject>
#include <QString>

namespace tivra::sync {

/// The rule for the `cloudSyncActive` setting: cloud sync is on only while a cloud account is
/// signed in (or, against the emulator, a test hands an ID token over). Turning it on without one
/// is refused; signing out turns it off. When it is turned on, or an account signs in while it is
/// on, every local folder and note is marked for upload: those without a cloud document are
/// uploaded once, and the changes made while it was off are sent. Every caller that turns sync on
/// or off (the settings, the command-line tool) goes through here. Main thread.
class CloudSyncSwitch final : public QObject {
    Q_OBJECT
public:
    /// Why sync cannot be turned on without an account; shown to the user.
    static inline const QString noAccountMessage =
        QStringLiteral("Sign in to a cloud account to turn on Cloud Sync.");

    /// The shared switch; it follows the shared cloud account from its creation on.
    static CloudSyncSwitch& shared();

    /// True when an account is signed in (or the emulator token bridge is in use).
    bool hasAccount() const;
    /// True when cloud sync is on (it never is without an account).
    bool isOn() const;
    /// Turns cloud sync on; without an account it stays off, and the failure says why.
    core::Result<void> turnOn();
    /// Turns cloud sync off.
    void turnOff();
    /// Turns a stored "on" off when no account is signed in (a profile from before this rule).
    void enforce();

signals:
    /// Cloud sync was turned on or off.
    void changed(bool on);

private:
    CloudSyncSwitch();
    void accountChanged();
    void markEverythingForUpload();
};

} // namespace tivra::sync

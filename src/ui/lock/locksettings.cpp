/*
 * Keeps the lock's on/off flag, its type flags and the protected PIN and pattern in the shared
 * core::Settings. The save methods raise the new type's flag before lowering the others they
 * clear, so a reader in between may see two types set.
 */
#include "ui/lock/locksettings.h"

#include "core/settings.h"

namespace tivra::ui::lock {

namespace Key = core::SettingsKey;

namespace {
core::Settings& settings() {
    return core::Settings::shared();
}
} // namespace

// Only flags change: a PIN stored earlier stays, and LockVerification can still fall back on it.
void LockSettings::saveSystemAuthentication() {
    settings().setValue(Key::isLockOn, true);
    settings().setValue(Key::defaultMac, true);
    settings().setValue(Key::pinMac, false);
    settings().setValue(Key::patternMac, false);
}

void LockSettings::clearPatternType() {
    settings().setValue(Key::patternMac, false);
}

// Since patternMac is left alone, a switch from pattern to PIN needs clearPatternType first;
// otherwise currentCheck goes on choosing a stored pattern.
void LockSettings::savePin(const QString& protectedPin) {
    settings().setValue(Key::isLockOn, true);
    settings().setValue(Key::pinMac, true);
    settings().setValue(Key::pinPasswordMac, protectedPin);
    settings().setValue(Key::defaultMac, false);
}

void LockSettings::savePattern(const QString& protectedPattern) {
    settings().setValue(Key::isLockOn, true);
    settings().setValue(Key::patternMac, true);
    settings().setValue(Key::patternIDMac, protectedPattern);
    settings().setValue(Key::pinMac, false);
    settings().setValue(Key::defaultMac, false);
}

// An empty argument is ignored, as writing it would wipe the stored PIN.
void LockSettings::upgradePin(const QString& protectedPin) {
    if (!protectedPin.isEmpty())
        settings().setValue(Key::pinPasswordMac, protectedPin);
}

void LockSettings::upgradePattern(const QString& protectedPattern) {
    if (!protectedPattern.isEmpty())
        settings().setValue(Key::patternIDMac, protectedPattern);
}

QString LockSettings::storedPin() {
    return settings().textValue(Key::pinPasswordMac);
}

QString LockSettings::storedPattern() {
    return settings().textValue(Key::patternIDMac);
}

bool LockSettings::takeFirstLaunch() {
    if (settings().contains(Key::privacyPromptShown))
        return false;
    // Recorded before the lock keys are examined, so a profile that already holds one answers
    // false now and on later calls too.
    settings().setValue(Key::privacyPromptShown, true);
    for (const QString& key : {Key::isLockOn, Key::defaultMac, Key::pinMac, Key::patternMac,
                               Key::pinPasswordMac, Key::patternIDMac}) {
        if (settings().contains(key))
            return false; // configured by an earlier version: this installation is not new
    }
    return true;
}

} // namespace tivra::ui::lock

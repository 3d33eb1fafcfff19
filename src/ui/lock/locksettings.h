#pragma once

#include <QString>

namespace tivra::ui::lock {

/// Reads and writes the lock's settings keys in the orders the lock flows write them. The
/// stored PIN and pattern are only ever handed over in their protected form.
class LockSettings final {
public:
    /// The chooser's system-authentication choice: lock on, system type only.
    static void saveSystemAuthentication();
    /// The chooser's PIN choice: the pattern type is dropped before the PIN is set.
    static void clearPatternType();
    /// A saved PIN: lock on, PIN type, the protected PIN, system type off (the pattern type stays).
    static void savePin(const QString& protectedPin);
    /// A saved pattern: lock on, pattern type, the protected pattern, PIN and system types off.
    static void savePattern(const QString& protectedPattern);
    /// Replaces a stored PIN by its protected form after a successful check.
    static void upgradePin(const QString& protectedPin);
    /// Replaces a stored pattern by its protected form after a successful check.
    static void upgradePattern(const QString& protectedPattern);

    /// The stored PIN (either form), or the empty text when none is stored.
    static QString storedPin();
    /// The stored pattern (either form), or the empty text when none is stored.
    static QString storedPattern();

    /// True once per installation: the first call on a profile that has never been asked and holds
    /// no lock configuration answers true and records that the question was asked.
    static bool takeFirstLaunch();
};

} // namespace tivra::ui::lock

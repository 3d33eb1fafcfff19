#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace tivra::ui::lock {

/// The wrong unlock attempts, kept in the settings so that a restart changes nothing. Wrong
/// PINs (at the PIN lock screen and as the current PIN of a change) and wrong patterns share one
/// count. The first `freeAttempts` wrong ones cost nothing; the next (the fifth) starts a wait of
/// `firstDelayMs`, and each further wrong one a wait twice as long as the one before (up to
/// `longestDelayMs`), during which the lock screens refuse every entry. A successful unlock
/// clears the count. The wait left is never longer than the wait's own length, so a clock moved
/// back cannot lock the user out for longer than that. Main thread.
class UnlockAttempts final {
public:
    /// Wrong attempts allowed before the first wait.
    static constexpr int freeAttempts = 4;
    /// The first wait, after the fifth wrong attempt.
    static constexpr qint64 firstDelayMs = 30'000;
    /// Waits stop doubling here (a little over eight and a half hours).
    static constexpr qint64 longestDelayMs = firstDelayMs << 10;

    /// Wrong attempts since the last unlock.
    static int failures();
    /// How long entries are still refused, in milliseconds; 0 when they are taken.
    static qint64 remainingMs();
    /// True while entries are refused.
    static bool isWaiting() { return remainingMs() > 0; }
    /// Counts one wrong attempt and starts the wait it earns, if any; returns that wait's length.
    static qint64 recordFailure();
    /// The lock was passed: the count and any wait are cleared.
    static void reset();

    /// The length of the wait that the `failures`-th wrong attempt starts (0: none).
    static qint64 delayAfter(int failures);
    /// "Too many wrong attempts. Try again in …", for a wait of `remainingMs` left.
    static QString waitText(qint64 remainingMs);

    /// Replaces the wall clock (milliseconds since the epoch) for tests; an empty one restores it.
    static void setClock(std::function<qint64()> clock);

private:
    static qint64 now();
};

} // namespace tivra::ui::lock

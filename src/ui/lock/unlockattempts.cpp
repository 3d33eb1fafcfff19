/*
 * Keeps two numbers in the settings, the count of wrong attempts and the clock time at which the
 * wait ends, and derives the rest from them. recordFailure() raises the count and writes an end
 * when delayAfter() gives a wait; remainingMs() measures that end against now() and limits it to
 * the length the count earns; reset() removes both.
 */
#include "ui/lock/unlockattempts.h"

#include "core/log.h"
#include "core/settings.h"
#include "ui/lock/logcategories.h"

#include <QDateTime>

#include <algorithm>

namespace tivra::ui::lock {

namespace Key = core::SettingsKey;

namespace {
std::function<qint64()>& clockOverride() {
    static std::function<qint64()> clock;
    return clock;
}

// Text that is not a whole number in range reads as 0, which means no failures or no wait.
qint64 storedNumber(const QString& key) {
    bool ok = false;
    const qint64 value = core::Settings::shared().textValue(key).toLongLong(&ok);
    return ok ? value : 0;
}
} // namespace

qint64 UnlockAttempts::now() {
    const auto& clock = clockOverride();
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

void UnlockAttempts::setClock(std::function<qint64()> clock) {
    clockOverride() = std::move(clock);
}

int UnlockAttempts::failures() {
    // The upper bound keeps the cast to int and the + 1 in recordFailure() from overflowing.
    return int(std::clamp<qint64>(storedNumber(Key::unlockFailures), 0, 1'000'000));
}

qint64 UnlockAttempts::delayAfter(int failures) {
    if (failures <= freeAttempts)
        return 0;
    // The fifth failure gives 0 doublings and 30 s, the sixth 60 s, the eighth 240 s. From the
    // fifteenth on the cap applies, tested before the shift so that a large count cannot shift too
    // far.
    const int doublings = failures - freeAttempts - 1;
    return doublings >= 10 ? longestDelayMs : firstDelayMs << doublings;
}

qint64 UnlockAttempts::remainingMs() {
    const qint64 ends = storedNumber(Key::unlockDelayEnds);
    if (ends <= 0)
        return 0;
    const qint64 current = now();
    const qint64 length = delayAfter(failures());
    qint64 left = ends - current;
    if (left <= 0 || length == 0)
        return 0;
    // With five failures the length is 30 s, so a clock set back by an hour leaves 30 s to wait,
    // not an hour more.
    if (left > length) {
        // The clock went back (or the settings were edited): the wait starts again from now,
        // never longer than its own length.
        left = length;
        core::Settings::shared().setValue(Key::unlockDelayEnds, QString::number(current + length));
    }
    return left;
}

qint64 UnlockAttempts::recordFailure() {
    const int count = failures() + 1;
    const qint64 delay = delayAfter(count);
    core::Settings& settings = core::Settings::shared();
    settings.setValue(Key::unlockFailures, QString::number(count));
    if (delay > 0) {
        settings.setValue(Key::unlockDelayEnds, QString::number(now() + delay));
        core::Log::line(lcLock(), QStringLiteral("UnlockAttempts"),
                        QStringLiteral("%1 wrong unlock attempts: entries refused for %2 s")
                            .arg(count)
                            .arg(delay / 1000));
    }
    // Written out at once, so that ending the process right after a wrong entry does not lose the
    // count.
    settings.sync();
    return delay;
}

void UnlockAttempts::reset() {
    core::Settings& settings = core::Settings::shared();
    if (!settings.contains(Key::unlockFailures) && !settings.contains(Key::unlockDelayEnds))
        return;
    settings.remove(Key::unlockFailures);
    settings.remove(Key::unlockDelayEnds);
    settings.sync();
}

QString UnlockAttempts::waitText(qint64 remainingMs) {
    // Rounds up, so 1 ms left reads "1 second" and not 0.
    const qint64 seconds = (qMax<qint64>(remainingMs, 0) + 999) / 1000;
    QString wait;
    if (seconds < 60) {
        wait = seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
    } else if (seconds < 3600) {
        wait = QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    } else {
        // Minutes round up too: 3601 s become 61 minutes, shown as "1 h 01 min".
        const qint64 minutes = (seconds + 59) / 60;
        wait = QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("Too many wrong attempts. Try again in %1.").arg(wait);
}

} // namespace tivra::ui::lock

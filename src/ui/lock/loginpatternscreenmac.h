#pragma once

#include "ui/lock/activationbackground.h"
#include "ui/lock/lockscreenuse.h"

class QLabel;

namespace tivra::ui::lock {

class LockWaitLabel;
class PatternGridView;

/// The pattern lock screen, above the PIN lock screen. Every drag that ends is checked: the
/// stored pattern opens the window; a wrong one shows "Invalid Password" (hidden when the next
/// drag moves) and clears the grid; the third wrong one leaves the PIN lock screen. A pattern
/// stored in readable form by an earlier version is replaced by its protected form once matched.
/// Wrong patterns count towards the wait of `UnlockAttempts`, with the PIN's: while it runs, the
/// screen says how long is left and the grid takes no drag; the right pattern clears the count.
/// Used to verify the lock (`LockScreenUse::Verify`), it only reports through its signals.
class LoginPatternScreenMac final : public ActivationBackground {
    Q_OBJECT
public:
    explicit LoginPatternScreenMac(QWidget* parent = nullptr, LockScreenUse use = LockScreenUse::Unlock);

    PatternGridView* grid() const { return m_grid; }
    QLabel* wrongPatternMessage() const { return m_message; }
    LockWaitLabel* waitMessage() const { return m_wait; }
    int attemptCount() const { return m_attemptCount; }
    bool isBusy() const { return m_busy; }

    /// Checks the drawn pattern, as the end of a drag does.
    void check();

signals:
    /// The right pattern was drawn.
    void unlocked();
    /// The third wrong pattern: the PIN takes over.
    void pinFallback();

private:
    void reset();
    void wrongPattern();
    /// Takes drags again, or refuses them, as the wait after wrong attempts says.
    void updateEntry();
    void applyTheme();

    LockScreenUse m_use;
    int m_attemptCount = 0;
    bool m_busy = false;
    PatternGridView* m_grid;
    QLabel* m_message;
    LockWaitLabel* m_wait;
};

} // namespace tivra::ui::lock

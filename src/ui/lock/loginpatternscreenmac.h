#pragma once

#include "ui/lock/lockscreen.h"
#include "ui/lock/lockscreenuse.h"

class QLabel;
class QPushButton;

namespace tivra::ui::lock {

class LockMessageLabel;
class LockWaitLabel;
class PatternGridView;

/// The pattern lock screen, above the PIN lock screen. It says "Draw your pattern"; every drag
/// that ends is checked: the stored pattern opens the window; a wrong one shows "Invalid Password"
/// (hidden when the next drag moves) and clears the grid; the third wrong one leaves the PIN lock
/// screen. Where a PIN is stored, "Use PIN instead" leaves the PIN lock screen at once. The
/// pattern is compared by its dots, whatever size the grid has now; a pattern stored by an earlier
/// version (as dot centres in points, protected or readable) is checked the old way and replaced
/// by today's form once matched. Wrong patterns count towards the wait of `UnlockAttempts`, with
/// the PIN's: while it runs, the screen says how long is left and the grid looks off and takes no
/// drag; the right pattern clears the count.
/// Used to verify the lock (`LockScreenUse::Verify`), it only reports through its signals.
class LoginPatternScreenMac final : public LockScreen {
    Q_OBJECT
public:
    explicit LoginPatternScreenMac(QWidget* parent = nullptr, LockScreenUse use = LockScreenUse::Unlock);

    PatternGridView* grid() const { return m_grid; }
    /// "Draw your pattern".
    QLabel* instruction() const { return m_instruction; }
    QLabel* wrongPatternMessage() const;
    LockWaitLabel* waitMessage() const { return m_wait; }
    /// "Use PIN instead", shown only while a PIN is stored.
    QPushButton* usePinButton() const { return m_usePin; }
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
    /// Offers the PIN only when one is stored.
    void updatePinChoice();
    void usePin();
    /// Clears the message and the grid and, for the window's lock, leaves for the PIN lock screen
    /// (`toPin`) or lowers both lock screens.
    void leave(bool toPin);

    LockScreenUse m_use;
    int m_attemptCount = 0;
    bool m_busy = false;
    PatternGridView* m_grid;
    QLabel* m_instruction;
    LockMessageLabel* m_message;
    LockWaitLabel* m_wait;
    QPushButton* m_usePin;
};

} // namespace tivra::ui::lock

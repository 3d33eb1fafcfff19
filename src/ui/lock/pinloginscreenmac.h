#pragma once

#include "ui/lock/lockscreen.h"
#include "ui/lock/lockscreenuse.h"

class QLabel;
class QPushButton;

namespace tivra::ui::lock {

class LockWaitLabel;
class PinField;

/// The PIN lock screen: covers the window until the stored PIN is entered. "Log In" (or Return in
/// the field) checks the entry; a wrong one shows "Please enter the correct key" until the screen
/// goes. "Change Passcode" opens the PIN change above the screen. A PIN stored in readable form by
/// an earlier version is replaced by its protected form once it has been entered correctly.
/// With no PIN stored (a pattern lock whose fallback PIN was never saved) nothing unlocks here and
/// no first PIN can be set from the lock screen: it says so instead of offering the change.
/// Wrong PINs count towards the wait of `UnlockAttempts`: while it runs, the screen says how long
/// is left and takes no entry; the right PIN clears the count.
/// Used to verify the lock (`LockScreenUse::Verify`), the right PIN only emits `unlocked` and
/// "Change Passcode" is not offered.
class PinLoginScreenMac final : public LockScreen {
    Q_OBJECT
public:
    explicit PinLoginScreenMac(QWidget* parent = nullptr, LockScreenUse use = LockScreenUse::Unlock);

    PinField* pinField() const { return m_field; }
    QPushButton* logInButton() const { return m_logIn; }
    QPushButton* changePasscodeButton() const { return m_change; }
    QLabel* invalidMessage() const { return m_invalid; }
    QLabel* noPinMessage() const { return m_noPin; }
    LockWaitLabel* waitMessage() const { return m_wait; }
    /// True while an entry is being checked.
    bool isBusy() const { return m_busy; }

    /// Presses "Log In".
    void logIn();

signals:
    /// The right PIN was entered.
    void unlocked();

private:
    /// Starts afresh each time the screen is raised.
    void reset();
    void setInvalid(bool shown);
    /// Takes entries again, or refuses them, as the wait after wrong attempts says.
    void updateEntry();
    void applyTheme() override;

    LockScreenUse m_use;
    bool m_busy = false;
    PinField* m_field;
    QLabel* m_invalid;
    QLabel* m_noPin;
    LockWaitLabel* m_wait;
    QPushButton* m_logIn;
    QPushButton* m_change;
};

} // namespace tivra::ui::lock

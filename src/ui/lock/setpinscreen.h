#pragma once

#include "ui/lock/locksetupframe.h"

#include <functional>

class QLabel;
class QPushButton;

namespace tivra::ui::lock {

class LockWaitLabel;
class PinField;

/// Sets the PIN for the first time or changes it. With no PIN stored when the screen is made, it
/// asks for the new PIN twice, stores the lock and relaunches the application; with one stored it
/// also asks for the current PIN and, when all is right, stores the new one and closes itself.
/// A refused confirm keeps every field and says why. Return in a field presses "Confirm".
/// A wrong current PIN counts towards the wait of `UnlockAttempts`, during which a change is refused.
class SetPinScreen final : public LockSetupFrame {
    Q_OBJECT
public:
    explicit SetPinScreen(QWidget* parent = nullptr);

    /// Null in the first-time set-up.
    PinField* currentField() const { return m_current; }
    PinField* passwordField() const { return m_password; }
    PinField* confirmField() const { return m_confirm; }
    QPushButton* confirmButton() const { return m_confirmButton; }
    QLabel* mismatchMessage() const { return m_setMessage; }
    QLabel* changeRefusedMessage() const { return m_resetMessage; }
    QLabel* lengthMessage() const { return m_lengthMessage; }
    /// How long a change is still refused after too many wrong PINs (hidden otherwise).
    LockWaitLabel* waitMessage() const { return m_wait; }
    /// True while a PIN is being checked or protected.
    bool isBusy() const { return m_busy; }

    /// Presses "Confirm".
    void confirm();

private:
    PinField* addField(const QString& label);
    void updateMessages();
    void setBusy(bool busy);
    /// Stores the new PIN in its protected form (hashed on a worker), then runs `then`.
    void savePin(std::function<void()> then);
    void checkCurrentPin();
    void applyTheme() override;

    QString m_currentPassword; ///< the stored PIN when the screen was made (empty: none)
    bool m_setMsg = false;
    bool m_resetMsg = false;
    bool m_showSixDigitValidationMsg = false;
    bool m_busy = false;

    PinField* m_current = nullptr;
    PinField* m_password;
    PinField* m_confirm;
    QLabel* m_setMessage;
    QLabel* m_resetMessage;
    QLabel* m_lengthMessage;
    QPushButton* m_confirmButton;
    LockWaitLabel* m_wait = nullptr;
};

} // namespace tivra::ui::lock

#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tivra::ui::lock {

/// The window that asks for the account password on behalf of `FaceAuthenticator`: the reason,
/// a masked password field, the fallback button (it puts the cursor in the password field: the
/// account password is the passcode), the cancel button and "Unlock". Return in the field presses
/// "Unlock"; Escape and closing the window cancel. It only collects the password: the check
/// happens elsewhere, while the dialog shows that it is busy. After a wrong password it stays open,
/// says so under the field (in the error colour) and takes the next try.
class AuthenticationDialog final : public QDialog {
    Q_OBJECT
public:
    AuthenticationDialog(const QString& reason, const QString& fallbackTitle, const QString& cancelTitle,
                         QWidget* parent = nullptr);

    QLineEdit* passwordField() const { return m_password; }
    QPushButton* fallbackButton() const { return m_fallback; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* unlockButton() const { return m_unlock; }
    QLabel* reasonLabel() const { return m_reason; }
    /// The line under the field: "Checking…" while busy, the wrong-password message after one.
    QLabel* statusLabel() const { return m_status; }

    /// While busy the password cannot be edited or sent again; cancel still works.
    void setBusy(bool busy);
    /// The password just sent was wrong: says so, with the tries left, and puts the cursor back in
    /// the emptied field.
    void showWrongPassword(int triesLeft);

signals:
    /// "Unlock" was pressed; the field is emptied at once.
    void passwordEntered(const QString& password);
    /// The cancel button, Escape or closing the window.
    void cancelled();

private:
    void submit();
    void applyTheme();

    QLabel* m_reason;
    QLineEdit* m_password;
    QLabel* m_status;
    QPushButton* m_fallback;
    QPushButton* m_cancel;
    QPushButton* m_unlock;
    bool m_wrongPassword = false;
};

} // namespace tivra::ui::lock

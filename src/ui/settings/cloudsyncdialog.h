#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tivra::app {
class Account;
}

namespace tivra::ui::settings {

/// The "Cloud Sync" dialog: sign up, sign in or sign out of the cloud account, the account's email,
/// and the switch for `cloudSyncActive`. A successful sign-in, sign-up or sign-out relaunches the
/// program, since the cloud listeners pick the account at launch. Account calls never block.
class CloudSyncDialog final : public QDialog {
    Q_OBJECT
public:
    /// `relaunch` ends this instance and starts a new one (the app's relaunch unless a test gives
    /// its own).
    explicit CloudSyncDialog(app::Account& account, std::function<void()> relaunch,
                             QWidget* parent = nullptr);
    /// The dialog of the shared account, relaunching the app.
    explicit CloudSyncDialog(QWidget* parent = nullptr);

    /// Closes the dialog, except while an account call is under way (the user's Escape or the
    /// window's close button then do nothing).
    void reject() override;
    /// True while an account call is under way.
    bool isBusy() const { return m_busy; }

protected:
    /// A close the user asks for follows `reject`; any other (the application quitting) closes
    /// the dialog even while it is busy, so that the quit goes on.
    void closeEvent(QCloseEvent* event) override;

private:
    void showAccount();
    void authenticate(bool create);
    void signOut();
    void setBusy(const QString& message);
    void showError(const QString& message);

    app::Account& m_account;
    std::function<void()> m_relaunch;
    QLabel* m_status;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QPushButton* m_signUp;
    QPushButton* m_signIn;
    QPushButton* m_signOut;
    QCheckBox* m_syncSwitch;
    QLabel* m_message;
    bool m_busy = false;
};

} // namespace tivra::ui::settings

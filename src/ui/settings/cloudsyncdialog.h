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
/// Without a cloud project set up it says so first, and how to set one up (`cloud.json` in the
/// profile directory), with what cannot work disabled. Its texts wrap, and the dialog grows to
/// show every line.
class CloudSyncDialog final : public QDialog {
    Q_OBJECT
public:
    /// The first words without a cloud project.
    static inline const QString noProjectMessage = QStringLiteral(
        "Cloud Sync is not set up in this copy of Tivra Note: it has no cloud project to sign in to "
        "or sync with. Your notes are kept on this computer.");
    /// How to set one up, before the file's path.
    static inline const QString setupHowMessage =
        QStringLiteral("To set one up, save your Firebase project's ID and web API key in a file "
                       "named cloud.json in the profile folder, then restart Tivra Note:");
    /// What the file holds.
    static inline const QString setupExample =
        QStringLiteral("{\"projectId\": \"your-project-id\", \"apiKey\": \"your-web-api-key\"}");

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
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// Makes the dialog at least as high as its wrapped texts need at its width.
    void fitHeight();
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
    QWidget* m_setup; ///< how to set a cloud project up; shown without one
    QLabel* m_setupFile;
    QLabel* m_setupProblem;
    bool m_cloudSetUp = true;
    bool m_fitting = false;
    bool m_busy = false;
};

} // namespace tivra::ui::settings

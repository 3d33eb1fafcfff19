#include "ui/settings/cloudsyncdialog.h"

#include "app/account.h"
#include "app/relaunch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::settings {

CloudSyncDialog::CloudSyncDialog(QWidget* parent)
    : CloudSyncDialog(app::Account::shared(), app::relaunchApplication, parent) {}

CloudSyncDialog::CloudSyncDialog(app::Account& account, std::function<void()> relaunch, QWidget* parent)
    : QDialog(parent), m_account(account), m_relaunch(std::move(relaunch)) {
    setWindowTitle(QStringLiteral("Cloud Sync"));
    setModal(true);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("accountStatus"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText); // carries the account's e-mail address

    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setPlaceholderText(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);

    m_signUp = new QPushButton(QStringLiteral("Sign Up"), this);
    m_signUp->setObjectName(QStringLiteral("signUpButton"));
    m_signIn = new QPushButton(QStringLiteral("Sign In"), this);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setDefault(true);
    m_signOut = new QPushButton(QStringLiteral("Sign Out"), this);
    m_signOut->setObjectName(QStringLiteral("signOutButton"));

    m_syncSwitch = new QCheckBox(QStringLiteral("Sync notes and folders with the cloud"), this);
    m_syncSwitch->setObjectName(QStringLiteral("cloudSyncSwitch"));
    m_syncSwitch->setChecked(m_account.isSyncOn());

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText); // carries the server's messages

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_signUp);
    buttons->addWidget(m_signIn);
    buttons->addWidget(m_signOut);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_email);
    layout->addWidget(m_password);
    layout->addLayout(buttons);
    layout->addWidget(m_message);
    layout->addSpacing(8);
    layout->addWidget(m_syncSwitch);

    connect(m_signUp, &QPushButton::clicked, this, [this] { authenticate(true); });
    connect(m_signIn, &QPushButton::clicked, this, [this] { authenticate(false); });
    connect(m_signOut, &QPushButton::clicked, this, &CloudSyncDialog::signOut);
    connect(m_syncSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return m_account.turnSyncOff();
        const core::Result<void> turned = m_account.turnSyncOn();
        if (!turned.isSuccess()) {
            const QSignalBlocker blocker(m_syncSwitch);
            m_syncSwitch->setChecked(false);
            showError(turned.error().localizedDescription());
        }
    });

    showAccount();
    setMinimumWidth(360);
}

void CloudSyncDialog::showAccount() {
    m_busy = false;
    const bool signedIn = m_account.isSignedIn();
    m_status->setText(
        signedIn ? QStringLiteral("Signed in as %1").arg(m_account.email())
                 : QStringLiteral("Not signed in. Sign in to sync your notes across your computers."));
    m_email->setVisible(!signedIn);
    m_password->setVisible(!signedIn);
    m_signUp->setVisible(!signedIn);
    m_signIn->setVisible(!signedIn);
    m_signOut->setVisible(signedIn);
    for (QWidget* control :
         {static_cast<QWidget*>(m_email), static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_signUp),
          static_cast<QWidget*>(m_signIn), static_cast<QWidget*>(m_signOut)})
        control->setEnabled(true);
}

void CloudSyncDialog::reject() {
    // An account call under way ends in a relaunch (or an error shown here): the dialog stays.
    if (!m_busy)
        QDialog::reject();
}

void CloudSyncDialog::closeEvent(QCloseEvent* event) {
    if (event->spontaneous() || !m_busy)
        return QDialog::closeEvent(event);
    done(QDialog::Rejected);
    event->accept();
}

void CloudSyncDialog::setBusy(const QString& message) {
    m_busy = true;
    for (QWidget* control :
         {static_cast<QWidget*>(m_email), static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_signUp),
          static_cast<QWidget*>(m_signIn), static_cast<QWidget*>(m_signOut)})
        control->setEnabled(false);
    m_message->setStyleSheet(QString());
    m_message->setText(message);
}

void CloudSyncDialog::showError(const QString& message) {
    showAccount();
    m_message->setStyleSheet(QStringLiteral("color: #FF3B30;"));
    m_message->setText(message);
}

void CloudSyncDialog::authenticate(bool create) {
    if (m_account.isSignedIn() || m_busy)
        return;
    setBusy(create ? QStringLiteral("Creating the account…") : QStringLiteral("Signing in…"));
    QPointer<CloudSyncDialog> self(this);
    auto done = [self](const core::Result<bool>& result) {
        if (!self)
            return;
        if (!result.isSuccess()) {
            self->showError(result.error().localizedDescription());
            self->m_password->setFocus();
            return;
        }
        self->m_password->clear();
        self->setBusy(QStringLiteral("Restarting Tivra Note…"));
        self->m_relaunch();
    };
    const QString email = m_email->text();
    const QString password = m_password->text();
    if (create)
        m_account.signUp(email, password, std::move(done));
    else
        m_account.signIn(email, password, std::move(done));
}

void CloudSyncDialog::signOut() {
    if (!m_account.isSignedIn() || m_busy)
        return;
    setBusy(QStringLiteral("Signing out…"));
    QPointer<CloudSyncDialog> self(this);
    m_account.signOut([self](const core::Result<bool>& result) {
        if (!self)
            return;
        // Signed out even when the keychain entry stayed behind; the listeners must restart either way.
        if (!result.isSuccess()) {
            self->showError(result.error().localizedDescription());
            self->m_relaunch();
            return;
        }
        self->setBusy(QStringLiteral("Restarting Tivra Note…"));
        self->m_relaunch();
    });
}

} // namespace tivra::ui::settings

#include "ui/settings/cloudsyncdialog.h"

#include "app/account.h"
#include "app/relaunch.h"
#include "app/theme.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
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

    // Without a cloud project: how to set one up, with the file's place to copy.
    m_setup = new QWidget(this);
    m_setup->setObjectName(QStringLiteral("cloudSetup"));
    auto* setup = new QVBoxLayout(m_setup);
    setup->setContentsMargins(0, 0, 0, 0);
    auto* how = new QLabel(setupHowMessage, m_setup);
    how->setObjectName(QStringLiteral("setupHow"));
    how->setWordWrap(true);
    how->setTextFormat(Qt::PlainText);
    m_setupFile = new QLabel(m_setup);
    m_setupFile->setObjectName(QStringLiteral("setupFile"));
    m_setupFile->setWordWrap(true);
    m_setupFile->setTextFormat(Qt::PlainText); // a path, as it is
    m_setupFile->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* example = new QLabel(setupExample, m_setup);
    example->setObjectName(QStringLiteral("setupExample"));
    example->setWordWrap(true);
    example->setTextFormat(Qt::PlainText);
    example->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_setupProblem = new QLabel(m_setup);
    m_setupProblem->setObjectName(QStringLiteral("setupProblem"));
    m_setupProblem->setWordWrap(true);
    m_setupProblem->setTextFormat(Qt::PlainText); // names a path
    setup->addWidget(how);
    setup->addWidget(m_setupFile);
    setup->addWidget(example);
    setup->addWidget(m_setupProblem);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_signUp);
    buttons->addWidget(m_signIn);
    buttons->addWidget(m_signOut);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_setup);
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

    // What is set up is read once: it counts from start to start.
    const QString problem = m_account.cloudSetupProblem();
    m_cloudSetUp = problem.isEmpty();
    m_setup->setVisible(!m_cloudSetUp);
    m_setupFile->setText(m_account.cloudSetupFile());
    // What is wrong is worth saying once the user has written the file; before, there is just none.
    m_setupProblem->setText(m_account.hasCloudSetupFile() ? QStringLiteral("Not usable yet: %1.").arg(problem)
                                                          : QString());
    m_setupProblem->setVisible(!m_cloudSetUp && !m_setupProblem->text().isEmpty());

    showAccount();
    setMinimumWidth(420);
}

void CloudSyncDialog::showAccount() {
    m_busy = false;
    const bool signedIn = m_account.isSignedIn();
    if (!m_cloudSetUp) {
        m_status->setText(noProjectMessage);
    } else {
        m_status->setText(
            signedIn ? QStringLiteral("Signed in as %1").arg(m_account.email())
                     : QStringLiteral("Not signed in. Sign in to sync your notes across your computers."));
    }
    m_email->setVisible(!signedIn);
    m_password->setVisible(!signedIn);
    m_signUp->setVisible(!signedIn);
    m_signIn->setVisible(!signedIn);
    m_signOut->setVisible(signedIn);
    // Without a project nothing can sign in or sync; signing out (an account from before) still can.
    for (QWidget* control :
         {static_cast<QWidget*>(m_email), static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_signUp),
          static_cast<QWidget*>(m_signIn), static_cast<QWidget*>(m_syncSwitch)})
        control->setEnabled(m_cloudSetUp);
    m_signOut->setEnabled(true);
    fitHeight();
}

bool CloudSyncDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // A text that wraps onto more lines asks for a new layout: the dialog grows with it.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void CloudSyncDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (event->oldSize().width() != event->size().width())
        fitHeight();
}

void CloudSyncDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitHeight();
    // It opens exactly as high as its texts need at its width: no gap under the last row.
    resize(width(), minimumHeight());
}

void CloudSyncDialog::fitHeight() {
    // Before it is shown the dialog takes the size its texts ask for by itself.
    if (m_fitting || !layout() || !isVisible())
        return;
    m_fitting = true;
    layout()->activate();
    // The height the wrapped texts need at this width: never less, or their last lines are cut.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > 0) {
        setMinimumHeight(needed);
        if (height() < needed)
            resize(width(), needed);
    }
    m_fitting = false;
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
    fitHeight();
}

void CloudSyncDialog::showError(const QString& message) {
    showAccount();
    m_message->setStyleSheet(
        QStringLiteral("color: %1;").arg(app::Theme::color(app::ColorAsset::errorText).name()));
    m_message->setText(message);
    fitHeight();
}

void CloudSyncDialog::authenticate(bool create) {
    if (m_account.isSignedIn() || m_busy || !m_cloudSetUp)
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

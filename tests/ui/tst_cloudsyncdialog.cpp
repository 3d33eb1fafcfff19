// The Cloud Sync dialog, driven offscreen against the Firebase Auth emulator with a keychain of
// the test's own; the relaunch is counted instead of run.
#include "app/account.h"
#include "common/cloudemulators.h"
#include "common/profilefixture.h"
#include "core/settings.h"
#include "sync/authendpoints.h"
#include "sync/cloudaccount.h"
#include "sync/cloudsyncswitch.h"
#include "ui/mainwindow.h"
#include "ui/settings/cloudsyncdialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUuid>
#include <QtTest>

using namespace tivra;
using ui::settings::CloudSyncDialog;

namespace {

// In milliseconds. This is only the upper limit: the QTRY macros go on as soon as their condition
// holds.
constexpr int timeout = 20000;
const QString password = QStringLiteral("dialog secret 99");

// A new address on each call, so accounts left in the emulator by earlier tests cannot clash.
// Id128 writes the UUID without braces or dashes, so the part kept is 12 hex digits.
QString newEmail() {
    return QStringLiteral("dialog-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

} // namespace

// Each test starts from emptied settings and a new account object, opens the dialog on it with
// open(), and works the dialog's widgets by object name. The dialog's relaunch callback only adds
// to m_relaunches, so a test can wait for that number to know that a background call has finished.
class TestCloudSyncDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signedOutOffersSignUpAndSignIn();
    void syncSwitchNeedsAnAccount();
    void refusedSignInShowsTheErrorAndStays_data();
    void refusedSignInShowsTheErrorAndStays();
    void signUpSignsInAndRelaunches();
    void quittingClosesTheBusyDialog();
    void signInRelaunches();
    void signedInShowsTheEmailAndSignsOut();
    void applicationMenuOpensTheDialog();

private:
    CloudSyncDialog* open();
    // Looks the widget up by its object name and gives null when there is none. The callers use
    // the result at once, so the object names in the dialog must stay in step with these tests.
    template <typename T> T* child(const char* name) { return m_dialog->findChild<T*>(QLatin1String(name)); }
    void fillIn(const QString& email, const QString& pw);

    // The order matters: each of the next three members is built on the one before it, and members
    // are destroyed from the last to the first.
    std::unique_ptr<ProfileFixture> m_profile;
    std::unique_ptr<sync::CloudAccount> m_account;
    std::unique_ptr<app::Account> m_views; ///< the dialog's side of m_account
    std::unique_ptr<CloudSyncDialog> m_dialog;
    int m_relaunches = 0;
};

void TestCloudSyncDialog::initTestCase() {
    m_profile = std::make_unique<ProfileFixture>();
    // load() returns a text saying what is wrong, empty when the emulators can be used. A failure
    // here makes Qt Test skip the test functions.
    const QString problem = CloudEmulators::load();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestCloudSyncDialog::init() {
    core::Settings::shared().removeAll();
    m_account = std::make_unique<sync::CloudAccount>(sync::AuthEndpoints::load());
    m_views = std::make_unique<app::Account>(*m_account);
    m_relaunches = 0;
}

void TestCloudSyncDialog::cleanup() {
    // The dialog goes first because it was given a reference to *m_views, which in turn was given
    // one to *m_account.
    m_dialog.reset();
    if (m_account && m_account->isSignedIn()) {
        bool done = false;
        // The callback writes to the local `done`, so the wait must come before the end of this
        // block. Signing out here keeps a test that ended signed in from passing its session to
        // the next.
        m_account->signOut([&](const core::Result<bool>&) { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, timeout);
    }
    m_views.reset();
    m_account.reset();
}

CloudSyncDialog* TestCloudSyncDialog::open() {
    m_dialog = std::make_unique<CloudSyncDialog>(*m_views, [this] { ++m_relaunches; });
    m_dialog->show();
    return m_dialog.get();
}

void TestCloudSyncDialog::fillIn(const QString& email, const QString& pw) {
    child<QLineEdit>("emailField")->setText(email);
    child<QLineEdit>("passwordField")->setText(pw);
}

void TestCloudSyncDialog::signedOutOffersSignUpAndSignIn() {
    open();
    QVERIFY(child<QLineEdit>("emailField")->isVisible());
    QVERIFY(child<QLineEdit>("passwordField")->isVisible());
    QCOMPARE(child<QLineEdit>("passwordField")->echoMode(), QLineEdit::Password);
    QVERIFY(child<QPushButton>("signUpButton")->isVisible());
    QVERIFY(child<QPushButton>("signInButton")->isVisible());
    QVERIFY(!child<QPushButton>("signOutButton")->isVisible());
    QVERIFY(child<QLabel>("accountStatus")->text().startsWith(QStringLiteral("Not signed in.")));
    QVERIFY(child<QLabel>("messageLabel")->text().isEmpty());
}

void TestCloudSyncDialog::syncSwitchNeedsAnAccount() {
    // Signed out, the switch shows off (whatever an older profile says) and refuses to turn on.
    core::Settings::shared().setCloudSyncActive(true);
    open();
    QCheckBox* toggle = child<QCheckBox>("cloudSyncSwitch");
    QVERIFY(!toggle->isChecked());
    // Cleared before the click, so that the check for "still off" below can tell whether the click
    // wrote the setting.
    core::Settings::shared().setCloudSyncActive(false);
    toggle->click();
    QVERIFY(!toggle->isChecked());
    QVERIFY(!core::Settings::shared().cloudSyncActive());
    QCOMPARE(child<QLabel>("messageLabel")->text(), sync::CloudSyncSwitch::noAccountMessage);

    // With an account it turns on and off.
    core::Settings::shared().setUserID(QStringLiteral("someone"));
    // A failed QVERIFY returns from the function at once. The guard removes the user ID on that
    // path too.
    auto signedOut = qScopeGuard([] { core::Settings::shared().remove(core::SettingsKey::userID); });
    toggle->click();
    QVERIFY(toggle->isChecked());
    QVERIFY(core::Settings::shared().cloudSyncActive());
    toggle->click();
    QVERIFY(!core::Settings::shared().cloudSyncActive());
    QCOMPARE(m_relaunches, 0);
}

void TestCloudSyncDialog::refusedSignInShowsTheErrorAndStays_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // Data functions run once, before their rows, so the first two rows share this one account. It
    // is created directly at the emulator, which leaves m_account signed out.
    const QString existing = newEmail();
    CloudEmulators::signUp(existing, password);
    QTest::newRow("wrong password") << "signInButton" << existing << "wrong one"
                                    << "The email or password is incorrect.";
    QTest::newRow("taken email") << "signUpButton" << existing << password
                                 << "An account with this email already exists.";
    QTest::newRow("no email") << "signInButton" << QString() << password << "Enter an email address.";
}

void TestCloudSyncDialog::refusedSignInShowsTheErrorAndStays() {
    QFETCH(QString, button);
    QFETCH(QString, email);
    // Hides the file's `password` constant within this function, so fillIn() gets the row's value,
    // "wrong one" in the first row.
    QFETCH(QString, password);
    QFETCH(QString, message);
    open();
    fillIn(email, password);
    child<QPushButton>(qPrintable(button))->click();
    // Waits for the final text, as the label can show a progress message first. The checks after
    // it do not wait: the dialog must be idle again, with its buttons enabled, by the time the
    // error is shown.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("messageLabel")->text(), message, timeout);
    QVERIFY(!m_dialog->isBusy());
    QVERIFY(child<QPushButton>("signInButton")->isEnabled());
    QVERIFY(child<QPushButton>("signUpButton")->isEnabled());
    QCOMPARE(child<QLineEdit>("emailField")->text(), email);
    QCOMPARE(m_relaunches, 0);
    QVERIFY(!m_account->isSignedIn());
}

void TestCloudSyncDialog::quittingClosesTheBusyDialog() {
    open();
    fillIn(newEmail(), password);
    child<QPushButton>("signUpButton")->click();
    QVERIFY(m_dialog->isBusy());
    // The user cannot close it meanwhile; the application quitting (a close that is not the
    // user's) can, or the quit would be called off.
    m_dialog->reject();
    // reject() was refused, yet close() on the next line must succeed.
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_dialog->close());
    QVERIFY(!m_dialog->isVisible());
    // Closing hides the dialog but does not cancel the sign-up: the call still finishes and asks
    // for the relaunch. The dialog object stays alive meanwhile, because m_dialog owns it.
    QTRY_COMPARE_WITH_TIMEOUT(m_relaunches, 1, timeout);
}

void TestCloudSyncDialog::signUpSignsInAndRelaunches() {
    open();
    const QString email = newEmail();
    fillIn(email, password);
    child<QPushButton>("signUpButton")->click();
    // The call runs in the background: the dialog is busy and cannot be closed meanwhile.
    QVERIFY(m_dialog->isBusy());
    QVERIFY(!child<QPushButton>("signUpButton")->isEnabled());
    QVERIFY(!child<QPushButton>("signInButton")->isEnabled());
    QCOMPARE(child<QLabel>("messageLabel")->text(), QStringLiteral("Creating the account…"));
    m_dialog->reject();
    QVERIFY(m_dialog->isVisible());

    // No check below waits, so the account, the restart message and the emptied password field
    // must all be in place when the relaunch is asked for.
    QTRY_COMPARE_WITH_TIMEOUT(m_relaunches, 1, timeout);
    QVERIFY(m_account->isSignedIn());
    QCOMPARE(m_account->email(), email);
    QCOMPARE(child<QLabel>("messageLabel")->text(), QStringLiteral("Restarting Tivra Note…"));
    QVERIFY(child<QLineEdit>("passwordField")->text().isEmpty());
}

void TestCloudSyncDialog::signInRelaunches() {
    const QString email = newEmail();
    // Created at the emulator and not through m_account, so the dialog opens signed out. The
    // returned uid is kept to show that the dialog signed in to this very account.
    const CloudEmulators::Account created = CloudEmulators::signUp(email, password);
    open();
    fillIn(email, password);
    child<QPushButton>("signInButton")->click();
    QCOMPARE(child<QLabel>("messageLabel")->text(), QStringLiteral("Signing in…"));
    QTRY_COMPARE_WITH_TIMEOUT(m_relaunches, 1, timeout);
    QCOMPARE(core::Settings::shared().userID(), created.uid);
}

void TestCloudSyncDialog::signedInShowsTheEmailAndSignsOut() {
    const QString email = newEmail();
    bool done = false;
    // QVERIFY inside the lambda returns only from the lambda. If the sign-up fails, `done` stays
    // false and the wait below ends the test when its time is up.
    m_account->signUp(email, password, [&](const core::Result<bool>& result) {
        QVERIFY(result.isSuccess());
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, timeout);

    // Opened only after the sign-up is done, so the dialog is built for an account that is already
    // signed in.
    open();
    QCOMPARE(child<QLabel>("accountStatus")->text(), QStringLiteral("Signed in as %1").arg(email));
    QVERIFY(!child<QLineEdit>("emailField")->isVisible());
    QVERIFY(!child<QLineEdit>("passwordField")->isVisible());
    QVERIFY(!child<QPushButton>("signInButton")->isVisible());
    QVERIFY(child<QPushButton>("signOutButton")->isVisible());

    child<QPushButton>("signOutButton")->click();
    QVERIFY(m_dialog->isBusy());
    // Signing out ends in a relaunch just as signing in does, and by then the stored email must be
    // gone as well.
    QTRY_COMPARE_WITH_TIMEOUT(m_relaunches, 1, timeout);
    QVERIFY(!m_account->isSignedIn());
    QVERIFY(core::Settings::shared().textValue(core::SettingsKey::accountEmail).isEmpty());
}

// Goes through the real main window, so the dialog here is the one the menu makes, not one from
// open(), and its relaunch is not counted. The test therefore only opens and closes it.
void TestCloudSyncDialog::applicationMenuOpensTheDialog() {
    ui::MainWindow window;
    window.show();
    QMenu* appMenu = nullptr;
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == QStringLiteral("Tivra Note"))
            appMenu = action->menu();
    }
    QVERIFY(appMenu);
    QAction* entry = nullptr;
    for (QAction* action : appMenu->actions()) {
        if (action->text() == QStringLiteral("Cloud Sync…"))
            entry = action;
    }
    QVERIFY(entry);
    // With none there before the trigger, the single dialog found afterwards must come from the
    // menu entry.
    QVERIFY(window.findChildren<CloudSyncDialog*>().isEmpty());
    entry->trigger();
    const QList<CloudSyncDialog*> dialogs = window.findChildren<CloudSyncDialog*>();
    QCOMPARE(dialogs.size(), 1);
    QTRY_VERIFY(dialogs.first()->isVisible());
    QCOMPARE(dialogs.first()->windowTitle(), QStringLiteral("Cloud Sync"));
    QVERIFY(dialogs.first()->findChild<QPushButton*>(QStringLiteral("signInButton"))->isVisible());
    // The pointers in `dialogs` must not be used after this, since closing leads to deletion. The
    // next line therefore searches the window afresh.
    dialogs.first()->reject();
    QTRY_VERIFY(window.findChildren<CloudSyncDialog*>().isEmpty()); // deleted once closed
}

QTEST_MAIN(TestCloudSyncDialog)
#include "tst_cloudsyncdialog.moc"

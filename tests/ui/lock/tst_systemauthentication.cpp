/*
 * Runs password requests through the real dialog and a test PAM setup, typing into its widgets and
 * checking what comes back to the caller and to the window. Requests go to the shared
 * FaceAuthenticator, whose callback fills a Delivery; the launch tests instead build a HomeView
 * with the privacy lock installed and watch its layers, flags and exit count. The authenticator,
 * StateValue, the settings and the process environment are shared by all tests, so init() puts
 * them into a known state before each one. The count of failed attempts is not reset there and
 * carries on from test to test. Lock settings have to be written before the view is built, because
 * the launch decision is read from them.
 */
#include "app/notelibrary.h"
#include "app/relaunch.h"
#include "app/statevalue.h"
#include "common/profilefixture.h"
#include "core/settings.h"
#include "ui/common/popover.h"
#include "ui/home/homeview.h"
#include "ui/lock/authenticationdialog.h"
#include "ui/lock/faceauthenticator.h"
#include "ui/lock/launchgate.h"
#include "ui/lock/lockpopovers.h"
#include "ui/lock/locksettings.h"
#include "ui/lock/pamservice.h"
#include "ui/lock/pinfield.h"
#include "ui/lock/pinloginscreenmac.h"
#include "ui/lock/privacylock.h"
#include "ui/lock/protectedsecret.h"
#include "ui/lock/selectlocktypescreen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tivra;
using tivra::app::StateValue;
using tivra::ui::lock::AuthenticationDialog;
using tivra::ui::lock::AuthenticationError;
using tivra::ui::lock::FaceAuthenticator;
using Case = AuthenticationError::Case;

namespace {

// Both passwords are distinctive phrases because cleanup() searches the log and the settings file
// for them; a short common word could match unrelated text.
const QString rightPassword = QStringLiteral("correct horse 42");
const QString wrongPassword = QStringLiteral("wrong battery 17");

/// The open password dialog, once there is one.
AuthenticationDialog* openDialog() {
    // The dialog is looked up among the top-level widgets because the authenticator hands out no
    // pointer to it. A dialog that is hidden but not yet destroyed does not count, so a null
    // result means that nothing is being asked on screen.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<AuthenticationDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

/// What one request delivered.
struct Delivery {
    // Counts callbacks instead of noting that one came, so that a second delivery for the same
    // request can be noticed.
    int calls = 0;
    bool onMainThread = false;
    // Empty after a success; otherwise it holds the error with its kind, refusal and description.
    FaceAuthenticator::Outcome outcome;
};

// Starts one request and returns at once; the caller then works the dialog and waits for calls to
// become 1. The defaults are the texts most tests expect to see in the dialog.
std::shared_ptr<Delivery>
request(const QString& reason = QStringLiteral("Authenticate to access your account"),
        std::optional<QString> fallback = QStringLiteral("Use Passcode"),
        std::optional<QString> cancel = QStringLiteral("Cancel")) {
    // The callback keeps its own reference, so an answer that arrives after a test has returned
    // early still writes to a live object.
    auto delivery = std::make_shared<Delivery>();
    FaceAuthenticator::shared().authenticate(
        reason, fallback, cancel, [delivery](const FaceAuthenticator::Outcome& outcome) {
            ++delivery->calls;
            delivery->onMainThread = QThread::currentThread() == qApp->thread();
            delivery->outcome = outcome;
        });
    return delivery;
}

// Types into the field directly and submits with Return. It neither waits for the field nor checks
// the pointer, so callers need an open dialog with an enabled field, and they wait for the result
// themselves.
void enterPassword(AuthenticationDialog* dialog, const QString& password) {
    QTest::keyClicks(dialog->passwordField(), password);
    QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
}

/// Enters a wrong password as many times as one request takes, waiting for each check.
void useUpTheTries(AuthenticationDialog* asking) {
    // Becomes null when the dialog is destroyed, which the loop tests for before touching it. A
    // plain pointer would dangle there.
    const QPointer<AuthenticationDialog> dialog(asking);
    for (int i = 1; i <= FaceAuthenticator::passwordTries; ++i) {
        // A failed check leaves this helper but not the test that called it, so callers still run
        // their own checks on the delivery afterwards.
        QVERIFY2(dialog, "a wrong password closed the dialog");
        // Keys sent to a disabled field are dropped, so the next password has to wait until the
        // field takes input again. A vanished dialog ends the wait at once, without a null
        // dereference.
        QTRY_VERIFY(!dialog || dialog->passwordField()->isEnabled());
        enterPassword(dialog, wrongPassword);
        // The last wrong password ends the request, so there is no further message to wait for.
        // With three tries, the message is awaited after the first and second, and the caller
        // waits for the delivery after the third.
        if (i < FaceAuthenticator::passwordTries)
            QTRY_VERIFY(!dialog ||
                        dialog->statusLabel()->text().startsWith(QStringLiteral("Wrong password.")));
    }
}

// A file that cannot be opened reads as empty, so cleanup() also accepts a test that never wrote a
// log or settings file.
QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

/// System authentication through PAM (pam_wrapper with pam_matrix and a lockout module of the
/// tests' own), and the launch gate that uses it.
class TestSystemAuthentication : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase() once, then init() and cleanup() around each test function and
    // each data row, in the order declared here. That order matters for the failure count, which
    // one test leaves to the next.
    void initTestCase();
    void init();
    void cleanup();

    void rightPasswordSucceeds();
    void wrongPasswordKeepsTheDialogOpen();
    void failures_data();
    void failures();
    void successResetsFailedAttempts();
    void fallbackTitleAfterThreeFailures();
    void emptyReasonUsesTheDefault();
    void reusePeriod();
    void fallbackServiceIsUsedAndLogged();
    void noServiceMeansNotAvailable();

    void launchTable_data();
    void launchTable();
    void gateAsksAtLaunchAndOpensOnSuccess();
    void gateEndsTheApplicationOnCancel();
    void gateRetries_data();
    void gateRetries();
    void unavailableSystemLockFallsBackToStoredPin();
    void unavailableSystemLockWithoutPinOpensWithNotice();

private:
    // Builds and shows a window with the lock installed, or returns null when it is not exposed in
    // time. Tests keep the result in m_view.
    std::unique_ptr<ui::home::HomeView> makeGatedView();

    ProfileFixture m_profile;
    QTemporaryDir m_dir;
    // How often the application was asked to end. The handler set in initTestCase() counts instead
    // of quitting, so the window can still be examined afterwards.
    int m_terminations = 0;
    // A member, not a local, so that cleanup() destroys the window at a fixed point even when a
    // check has ended the test early.
    std::unique_ptr<ui::home::HomeView> m_view;
};

void TestSystemAuthentication::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QString passdb = m_dir.filePath(QStringLiteral("passdb"));
    QFile file(passdb);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // PAM checks the account that runs the tests, so the password entry has to carry that user's
    // name; without one, no password could match.
    const QByteArray user = ui::lock::PamService::currentUser().toLocal8Bit();
    QVERIFY(!user.isEmpty());
    // Each line reads user:password:service. The same password is listed for both services, so the
    // tests can type it whichever of the two the authenticator picks.
    file.write(user + ':' + rightPassword.toUtf8() + ":tivra-note\n" + user + ':' + rightPassword.toUtf8() +
               ":login\n");
    // Closing writes out the buffered lines; pam_matrix reads the file by its path and must find
    // them there.
    file.close();
    // Tells pam_matrix where its password file is. PAM modules run with this process's
    // environment, so setting it here is enough.
    qputenv("PAM_MATRIX_PASSWD", passdb.toLocal8Bit());
    app::setApplicationExitHandlers([] {}, [this] { ++m_terminations; });
}

void TestSystemAuthentication::init() {
    // Undoes the "1" that the lockout rows set; otherwise later tests would be refused even with
    // the right password.
    qputenv("TIVRA_TEST_PAM_LOCKOUT", "0");
    // Some tests point the authenticator at an empty or reduced directory, so the full set of
    // services is put back each time.
    FaceAuthenticator::shared().setServiceDirectories({QStringLiteral(TIVRA_PAM_SERVICES)});
    // With no reuse period, a success in one test cannot answer the next test's request without a
    // dialog.
    FaceAuthenticator::shared().allowableReuseDuration = 0;
    m_terminations = 0;
    StateValue& state = StateValue::shared();
    state.library().setIsLoading(false);
    // The names have to match the declared properties exactly: setProperty() with any other name
    // would merely attach a dynamic property and leave the real flag as it was.
    for (const char* flag :
         {"askForPrivacy", "lockTypePopover", "setPinScreenPopover", "setPatternScreenPopover",
          "loginPinScreenShow", "loginPatternScreenShow", "defaultLockScreenShow"})
        state.setProperty(flag, false);
    // Has to come before the prompt key is written, since it clears that key along with the lock
    // settings of the previous test.
    core::Settings::shared().removeAll();
    // Not a new installation: the first-run prompt stays away.
    core::Settings::shared().setValue(core::SettingsKey::privacyPromptShown, true);
}

void TestSystemAuthentication::cleanup() {
    // A test may end with its request still open, as the system authentication row of
    // launchTable() does. Cancelling finishes that request; if it belongs to a launch gate, the
    // extra termination is wiped by the next init().
    if (AuthenticationDialog* dialog = openDialog())
        dialog->cancelButton()->click();
    // The window goes before the files are read, so anything written while it is torn down is
    // searched as well.
    m_view.reset();
    // Whatever happened, neither the log nor the settings hold a password.
    for (const QString& path :
         {m_profile.file(QStringLiteral("tivra-note.log")), m_profile.file(QStringLiteral("settings.ini"))}) {
        const QByteArray text = fileText(path);
        QVERIFY2(!text.contains(rightPassword.toUtf8()), qPrintable(path));
        QVERIFY2(!text.contains(wrongPassword.toUtf8()), qPrintable(path));
    }
}

void TestSystemAuthentication::rightPasswordSucceeds() {
    QVERIFY(FaceAuthenticator::shared().canAuthenticate());
    auto delivery = request();
    AuthenticationDialog* dialog = nullptr;
    // QTRY_VERIFY evaluates its expression repeatedly, so the assignment inside it leaves the
    // pointer set to the dialog that was finally found. The inner parentheses mark the assignment
    // as intended.
    QTRY_VERIFY((dialog = openDialog()));
    QCOMPARE(dialog->reasonLabel()->text(), QStringLiteral("Authenticate to access your account"));
    QCOMPARE(dialog->fallbackButton()->text(), QStringLiteral("Use Passcode"));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog->passwordField()->echoMode(), QLineEdit::Password);
    QVERIFY(dialog->isModal());

    enterPassword(dialog, rightPassword);
    // The answer comes through the event loop after the PAM check, so it has to be awaited; a
    // plain comparison right after Return could run too early.
    QTRY_COMPARE(delivery->calls, 1);
    QVERIFY(!delivery->outcome);
    QVERIFY(delivery->onMainThread);
    QCOMPARE(FaceAuthenticator::shared().failedAttempts(), 0);
    QTRY_VERIFY(!openDialog());
    // Leaves the event loop running for a moment, so that a second callback would have a chance to
    // show up before the count is compared again.
    QTest::qWait(50);
    QCOMPARE(delivery->calls, 1); // exactly once
}

void TestSystemAuthentication::wrongPasswordKeepsTheDialogOpen() {
    auto delivery = request();
    // Lets the test tell a dialog that stays open from one that was closed and replaced, since the
    // pointer turns null when the first is destroyed.
    QPointer<AuthenticationDialog> dialog;
    QTRY_VERIFY((dialog = openDialog()));
    QVERIFY(dialog->statusLabel()->text().isEmpty());
    // Taken while the status is still empty, as the reference for the error colour compared below.
    const QColor plain = dialog->statusLabel()->palette().color(QPalette::WindowText);

    // A typo: the same dialog says so and takes the next try in an empty field.
    enterPassword(dialog, wrongPassword);
    QTRY_VERIFY(!dialog || dialog->statusLabel()->text().startsWith(QStringLiteral("Wrong password.")));
    QVERIFY2(dialog, "the wrong password closed the dialog");
    // One of three tries is used, so two are left. After the second wrong password the text
    // switches to the singular "1 attempt left."
    QCOMPARE(dialog->statusLabel()->text(), QStringLiteral("Wrong password. 2 attempts left."));
    QCOMPARE(openDialog(), dialog.data());
    // A wrong password with tries remaining is settled inside the dialog; the caller hears nothing
    // until the request as a whole ends.
    QCOMPARE(delivery->calls, 0);
    QVERIFY(dialog->passwordField()->text().isEmpty());
    QVERIFY(dialog->passwordField()->isEnabled());
    QVERIFY(dialog->unlockButton()->isEnabled());
    QTRY_VERIFY(dialog->passwordField()->hasFocus());
    QVERIFY(dialog->statusLabel()->palette().color(QPalette::WindowText) != plain); // the error colour

    enterPassword(dialog, wrongPassword);
    QTRY_COMPARE(dialog->statusLabel()->text(), QStringLiteral("Wrong password. 1 attempt left."));
    QCOMPARE(delivery->calls, 0);

    // The right one on the last try still counts.
    enterPassword(dialog, rightPassword);
    QTRY_COMPARE(delivery->calls, 1);
    QVERIFY(!delivery->outcome);
    // Two wrong passwords went before, yet the count is zero: single tries are not counted as
    // failed requests, and the success clears it.
    QCOMPARE(FaceAuthenticator::shared().failedAttempts(), 0);
    QTRY_VERIFY(!openDialog());
}

void TestSystemAuthentication::failures_data() {
    QTest::addColumn<QString>("action");
    // Kind and refusal travel through the table as int, and failures() casts the delivered values
    // the same way to compare them.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("refusal");
    using Refusal = AuthenticationError::Refusal;
    // Wrong passwords and cancelling share the kind biometryFailed, so the refusal is what tells
    // them apart. The launch gate needs that difference: it ends the application on Cancel, but
    // can turn to a stored PIN after used-up tries.
    QTest::newRow("three wrong passwords")
        << "wrong" << int(Case::biometryFailed) << "Authentication failure" << int(Refusal::wrongPassword);
    QTest::newRow("cancel button") << "cancel" << int(Case::biometryFailed) << "Canceled by user."
                                   << int(Refusal::cancelled);
    // How the request ended decides the result: the earlier wrong password leaves no trace, and
    // the outcome is the same as for Cancel alone.
    QTest::newRow("cancel after a wrong password")
        << "wrong, cancel" << int(Case::biometryFailed) << "Canceled by user." << int(Refusal::cancelled);
    QTest::newRow("Escape") << "escape" << int(Case::biometryFailed) << "Canceled by user."
                            << int(Refusal::cancelled);
    QTest::newRow("locked out after too many tries")
        << "lockout" << int(Case::biometryLockout)
        << "Biometry is locked out due to too many failed attempts. Enter passcode to unlock."
        << int(Refusal::other);
}

void TestSystemAuthentication::failures() {
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(QString, description);
    QFETCH(int, refusal);
    // The count carries over from the rows before, so the test compares against this starting
    // value and not against a fixed number.
    const int before = FaceAuthenticator::shared().failedAttempts();
    auto delivery = request();
    AuthenticationDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog()));
    if (action == QLatin1String("wrong")) {
        useUpTheTries(dialog);
    } else if (action == QLatin1String("cancel")) {
        dialog->cancelButton()->click();
    } else if (action == QLatin1String("wrong, cancel")) {
        enterPassword(dialog, wrongPassword);
        // Both conditions together show that the first password has been checked and refused, so
        // Cancel is pressed between tries and not during a check.
        QTRY_VERIFY(!dialog->statusLabel()->text().isEmpty() && dialog->passwordField()->isEnabled());
        dialog->cancelButton()->click();
    } else if (action == QLatin1String("escape")) {
        QTest::keyClick(dialog->passwordField(), Qt::Key_Escape);
    } else {
        // Remaining action: lockout. The right password is typed on purpose, so that the refusal
        // can come from the lockout module alone and not from a wrong entry.
        qputenv("TIVRA_TEST_PAM_LOCKOUT", "1");
        enterPassword(dialog, rightPassword);
    }
    QTRY_COMPARE(delivery->calls, 1);
    QVERIFY(delivery->outcome);
    QVERIFY(delivery->onMainThread);
    QCOMPARE(int(delivery->outcome->kind()), kind);
    QCOMPARE(delivery->outcome->localizedDescription(), description);
    QCOMPARE(int(delivery->outcome->refusal()), refusal);
    // A request counts once, however many passwords it took.
    QCOMPARE(FaceAuthenticator::shared().failedAttempts(), before + 1);
    QTRY_VERIFY(!openDialog());
}

// Two requests are failed by using up their tries, then one succeeds and must bring the count back
// to zero.
void TestSystemAuthentication::successResetsFailedAttempts() {
    for (int i = 0; i < 2; ++i) {
        auto failed = request();
        QTRY_VERIFY(openDialog());
        useUpTheTries(openDialog());
        QTRY_COMPARE(failed->calls, 1);
    }
    // At least two, not exactly two, because failures() has already left its own requests in the
    // count when the whole suite runs.
    QVERIFY(FaceAuthenticator::shared().failedAttempts() >= 2);
    auto delivery = request();
    QTRY_VERIFY(openDialog());
    enterPassword(openDialog(), rightPassword);
    QTRY_COMPARE(delivery->calls, 1);
    QVERIFY(!delivery->outcome);
    QCOMPARE(FaceAuthenticator::shared().failedAttempts(), 0);
}

void TestSystemAuthentication::fallbackTitleAfterThreeFailures() {
    // Needs a count of zero at the start, which the success at the end of
    // successResetsFailedAttempts() provides. Starting higher, the button would change its title
    // before the loop is done and the check inside would fail.
    for (int i = 0; i < FaceAuthenticator::maxFailedAttempts; ++i) {
        auto failed = request();
        QTRY_VERIFY(openDialog());
        QCOMPARE(openDialog()->fallbackButton()->text(), QStringLiteral("Use Passcode"));
        openDialog()->cancelButton()->click();
        QTRY_COMPARE(failed->calls, 1);
    }
    auto delivery = request();
    AuthenticationDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog()));
    // The title passed by the caller is still "Use Passcode"; once the limit of failed requests is
    // reached, the authenticator puts its own in place of it.
    QCOMPARE(dialog->fallbackButton()->text(), QStringLiteral("Enter Passcode"));
    // The fallback button sends the user to the password field; the request goes on.
    dialog->fallbackButton()->click();
    QTRY_VERIFY(dialog->passwordField()->hasFocus());
    QCOMPARE(delivery->calls, 0);
    enterPassword(dialog, rightPassword);
    QTRY_COMPARE(delivery->calls, 1);
    QVERIFY(!delivery->outcome);
}

void TestSystemAuthentication::emptyReasonUsesTheDefault() {
    // A null reason and absent titles have to give a usable dialog all the same: a default reason
    // and a labelled Cancel button.
    auto delivery = request(QString(), std::nullopt, std::nullopt);
    AuthenticationDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog()));
    QCOMPARE(dialog->reasonLabel()->text(), QStringLiteral("Authenticate with Face ID"));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
    dialog->cancelButton()->click();
    QTRY_COMPARE(delivery->calls, 1);
}

// Three requests in a row: one answered by password, one answered from that success, and one that
// has to ask again although the success is just as recent.
void TestSystemAuthentication::reusePeriod() {
    auto first = request();
    QTRY_VERIFY(openDialog());
    enterPassword(openDialog(), rightPassword);
    QTRY_COMPARE(first->calls, 1);
    // The first dialog has to be gone before the next request, or the later check that nothing is
    // asked would find this one.
    QTRY_VERIFY(!openDialog());

    // Within the reuse period an earlier success counts, without asking.
    FaceAuthenticator::shared().allowableReuseDuration = 60;
    auto reused = request();
    QTRY_COMPARE(reused->calls, 1);
    QVERIFY(!reused->outcome);
    QVERIFY(reused->onMainThread);
    QVERIFY(!openDialog());

    // With none, it asks again.
    FaceAuthenticator::shared().allowableReuseDuration = 0;
    auto asked = request();
    QTRY_VERIFY(openDialog());
    // Cancelling closes the request, so that its callback has run before the test ends.
    openDialog()->cancelButton()->click();
    QTRY_COMPARE(asked->calls, 1);
}

void TestSystemAuthentication::fallbackServiceIsUsedAndLogged() {
    // Only the standard service is installed: it is used, and the log says so.
    QTemporaryDir services;
    // Copies one service file out of the test set, so the directory has "login" but not
    // "tivra-note" and the authenticator has to fall back.
    QVERIFY(
        QFile::copy(QStringLiteral(TIVRA_PAM_SERVICES "/login"), services.filePath(QStringLiteral("login"))));
    FaceAuthenticator::shared().setServiceDirectories({services.path()});
    QVERIFY(FaceAuthenticator::shared().canAuthenticate());
    // Looked up after canAuthenticate(), before any request is made, so choosing the service must
    // already have written the line.
    QVERIFY(fileText(m_profile.file(QStringLiteral("tivra-note.log")))
                .contains("PAM service \"tivra-note\" is not installed; using \"login\""));
    auto delivery = request();
    QTRY_VERIFY(openDialog());
    // Accepted because the password file made in initTestCase() has a second line for the "login"
    // service.
    enterPassword(openDialog(), rightPassword);
    QTRY_COMPARE(delivery->calls, 1);
    QVERIFY(!delivery->outcome);
}

void TestSystemAuthentication::noServiceMeansNotAvailable() {
    QTemporaryDir empty;
    FaceAuthenticator::shared().setServiceDirectories({empty.path()});
    QVERIFY(!FaceAuthenticator::shared().canAuthenticate());
    const int before = FaceAuthenticator::shared().failedAttempts();
    auto delivery = request();
    // Even with nothing to ask, the caller gets its one callback, on the main thread; a caller
    // waiting for an answer is not left hanging.
    QTRY_COMPARE(delivery->calls, 1);
    QVERIFY(delivery->onMainThread);
    QVERIFY(!openDialog());
    QCOMPARE(int(delivery->outcome->kind()), int(Case::biometryNotAvailable));
    // A request that never reached a dialog still counts as a failed one.
    QCOMPARE(FaceAuthenticator::shared().failedAttempts(), before + 1);
    // And the chooser does not offer what cannot work.
    ui::lock::SelectLockTypeScreen chooser;
    QVERIFY(!chooser.systemButton());
    QVERIFY(chooser.pinButton() && chooser.patternButton());
}

// Returns null on failure instead of using QVERIFY, whose bare return does not compile in a
// function with a return value. The lock settings must be in place before the call, as the launch
// decision follows from them.
std::unique_ptr<ui::home::HomeView> TestSystemAuthentication::makeGatedView() {
    auto view = std::make_unique<ui::home::HomeView>();
    // Installed before the window is shown, so that the lock is already part of it when it first
    // appears.
    ui::lock::PrivacyLock::install(*view);
    view->resize(view->minimumSize());
    view->show();
    // The window is made active because keyboard focus in the dialog and the PIN field depends on
    // an active window.
    QApplication::setActiveWindow(view.get());
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

void TestSystemAuthentication::launchTable_data() {
    // The first four columns are stored settings, the last four what the window must show. In
    // these rows the pin flag is set whenever a PIN or pattern type is stored, even with the lock
    // off, while the screens also need the lock to be on.
    QTest::addColumn<bool>("isLockOn");
    QTest::addColumn<bool>("defaultMac");
    QTest::addColumn<bool>("pinMac");
    QTest::addColumn<bool>("patternMac");
    QTest::addColumn<bool>("blurredAndAsked");
    QTest::addColumn<bool>("pinScreen");
    QTest::addColumn<bool>("patternScreen");
    QTest::addColumn<bool>("pinFlag");
    QTest::newRow("lock off, PIN kept") << false << false << true << false << false << false << false << true;
    QTest::newRow("lock off, system kept")
        << false << true << false << false << false << false << false << false;
    QTest::newRow("lock off, pattern kept")
        << false << false << true << true << false << false << false << true;
    QTest::newRow("system authentication")
        << true << true << false << false << true << false << false << false;
    QTest::newRow("PIN") << true << false << true << false << false << true << false << true;
    QTest::newRow("pattern with fallback PIN")
        << true << false << true << true << false << true << true << true;
    // No PIN type is stored, yet the PIN layer is expected: a pattern lock shows both layers, with
    // the pattern one in front.
    QTest::newRow("pattern without fallback PIN")
        << true << false << false << true << false << true << true << true;
    QTest::newRow("lock on, no type") << true << false << false << false << false << false << false << false;
}

void TestSystemAuthentication::launchTable() {
    QFETCH(bool, isLockOn);
    QFETCH(bool, defaultMac);
    QFETCH(bool, pinMac);
    QFETCH(bool, patternMac);
    QFETCH(bool, blurredAndAsked);
    QFETCH(bool, pinScreen);
    QFETCH(bool, patternScreen);
    QFETCH(bool, pinFlag);
    core::Settings& settings = core::Settings::shared();
    settings.setValue(core::SettingsKey::isLockOn, isLockOn);
    settings.setValue(core::SettingsKey::defaultMac, defaultMac);
    settings.setValue(core::SettingsKey::pinMac, pinMac);
    settings.setValue(core::SettingsKey::patternMac, patternMac);
    m_view = makeGatedView();
    // Gives a dialog that should not appear the time to appear; without the wait, the rows
    // expecting none could pass too early.
    QTest::qWait(50);
    QCOMPARE(m_view->pinLockLayer()->isVisible(), pinScreen);
    QCOMPARE(m_view->patternLockLayer()->isVisible(), patternScreen);
    QCOMPARE(StateValue::shared().loginPinScreenShow(), pinFlag);
    QCOMPARE(m_view->isStackBlurred(), blurredAndAsked);
    QCOMPARE(openDialog() != nullptr, blurredAndAsked);
    // The pattern screen needs no term of its own, since each row that shows it shows the PIN
    // screen as well.
    const bool covered = blurredAndAsked || pinScreen;
    QCOMPARE(m_view->isToolbarReduced(), covered);
    QCOMPARE(m_view->mainRow()->isEnabled(), !covered);
    if (patternScreen) { // the pattern screen lies above the PIN screen
        QWidget* stack = m_view->pinLockLayer()->parentWidget();
        // Qt paints later siblings over earlier ones, so a higher index in the shared parent's
        // child list means lying on top.
        QVERIFY(stack->children().indexOf(m_view->patternLockLayer()) >
                stack->children().indexOf(m_view->pinLockLayer()));
    }
}

void TestSystemAuthentication::gateAsksAtLaunchAndOpensOnSuccess() {
    ui::lock::LockSettings::saveSystemAuthentication();
    m_view = makeGatedView();
    // The window has to be covered from the start, before any password is typed; the same three
    // properties are checked again, reversed, after the success.
    QVERIFY(m_view->isStackBlurred());
    QVERIFY(m_view->isToolbarReduced());
    QVERIFY(!m_view->mainRow()->isEnabled());
    AuthenticationDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog()));
    QCOMPARE(dialog->reasonLabel()->text(), QStringLiteral("Authenticate to access your account"));
    QCOMPARE(dialog->fallbackButton()->text(), QStringLiteral("Use Passcode"));
    enterPassword(dialog, rightPassword);
    QTRY_VERIFY(m_view->isAuthenticated());
    QVERIFY(!m_view->isStackBlurred());
    QVERIFY(!m_view->isToolbarReduced());
    QVERIFY(m_view->mainRow()->isEnabled());
    // The gate is reached as a child object of the view, where the installed lock has placed it.
    auto* gate = m_view->findChild<ui::lock::LaunchGate*>();
    QCOMPARE(gate->authenticationResult(), QStringLiteral("Authenticated successfully"));
    QCOMPARE(m_terminations, 0);
}

void TestSystemAuthentication::gateEndsTheApplicationOnCancel() {
    ui::lock::LockSettings::saveSystemAuthentication();
    m_view = makeGatedView();
    QTRY_VERIFY(openDialog());
    openDialog()->cancelButton()->click();
    QTRY_COMPARE(m_terminations, 1);
    // The exit handler only counts, so the window is still there to show that cancelling uncovers
    // nothing.
    QVERIFY(m_view->isStackBlurred());
    QCOMPARE(m_view->findChild<ui::lock::LaunchGate*>()->authenticationResult(),
             QStringLiteral("Authentication failed: Canceled by user."));
}

void TestSystemAuthentication::unavailableSystemLockFallsBackToStoredPin() {
    QTemporaryDir empty;
    FaceAuthenticator::shared().setServiceDirectories({empty.path()});
    ui::lock::LockSettings::saveSystemAuthentication();
    // The PIN is stored in protected form, as the lock screen expects to read it. This entry is
    // the one difference in setup from the next test, where the window opens with a notice
    // instead.
    core::Settings::shared().setValue(core::SettingsKey::pinPasswordMac,
                                      ui::lock::ProtectedSecret::protect("246810"));
    m_view = makeGatedView();
    QTRY_VERIFY(StateValue::shared().loginPinScreenShow());
    QVERIFY(m_view->pinLockLayer()->isVisible());
    // The blur belongs to the system dialog; here the PIN layer covers the window, while the
    // toolbar and main row stay restricted as before.
    QVERIFY(!m_view->isStackBlurred());
    QVERIFY(m_view->isToolbarReduced());
    QVERIFY(!m_view->mainRow()->isEnabled());
    QVERIFY(!openDialog());
    QCOMPARE(m_view->findChild<ui::lock::LaunchGate*>()->authenticationResult(),
             QStringLiteral("Biometric authentication is not available"));

    // The PIN opens the window.
    auto* screen = qobject_cast<ui::lock::PinLoginScreenMac*>(m_view->pinLockLayer());
    QTest::keyClicks(screen->pinField(), QStringLiteral("246810"));
    QTest::keyClick(screen->pinField(), Qt::Key_Return);
    QTRY_VERIFY(!m_view->isLockScreenPresent());
    QVERIFY(m_view->mainRow()->isEnabled());
    QCOMPARE(m_terminations, 0);
}

void TestSystemAuthentication::unavailableSystemLockWithoutPinOpensWithNotice() {
    QTemporaryDir empty;
    FaceAuthenticator::shared().setServiceDirectories({empty.path()});
    ui::lock::LockSettings::saveSystemAuthentication();
    m_view = makeGatedView();
    auto* gate = m_view->findChild<ui::lock::LaunchGate*>();
    // The notice may not exist yet when the view returns, so the pointer is tested before its
    // visibility on each round of the wait.
    QTRY_VERIFY(gate->unavailableNotice() && gate->unavailableNotice()->isVisible());
    QVERIFY(gate->unavailableNotice()->findChild<QLabel*>()->text().contains(
        QStringLiteral("Set up the privacy lock again")));
    QVERIFY(!m_view->isStackBlurred());
    // With neither a system service nor a stored PIN, nothing could unlock the window, so it opens
    // and the notice asks the user to set up a lock again.
    QVERIFY(!m_view->isLocked());
    QVERIFY(!openDialog());

    // "Set Up Lock" opens the chooser, which has no system type to offer here.
    gate->unavailableNotice()->findChild<QPushButton*>()->click();
    // Checked without waiting: the click has to raise the flag directly. The popover that follows
    // from it may take a moment and is awaited.
    QVERIFY(StateValue::shared().lockTypePopover());
    auto* popovers = m_view->findChild<ui::lock::LockPopovers*>();
    QTRY_VERIFY(popovers->chooser() && popovers->chooser()->isVisible());
    auto* chooser = popovers->chooser()->findChild<ui::lock::SelectLockTypeScreen*>();
    QVERIFY(!chooser->systemButton());
    // Takes back the flag raised by the click while the window still exists. init() clears it as
    // well, for a test that stopped before this point.
    StateValue::shared().setLockTypePopover(false);
}

void TestSystemAuthentication::gateRetries_data() {
    // Each entry is one action in the dialog: "right" and "wrong" type a password, "lockout" has
    // PAM refuse, "cancel" presses the button. The outcome names the branch of gateRetries() that
    // checks the end state.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("pinStored");
    QTest::addColumn<QString>("outcome");
    const QString open = QStringLiteral("open"), pin = QStringLiteral("PIN screen"),
                  quit = QStringLiteral("quit");
    QTest::newRow("a typo, then the right password") << QStringList{"wrong", "right"} << false << open;
    // A PIN is stored here but must not be asked for, since the right password on the last try
    // opens the window by itself.
    QTest::newRow("two typos, then the right password")
        << QStringList{"wrong", "wrong", "right"} << true << open;
    QTest::newRow("three wrong with a PIN") << QStringList{"wrong", "wrong", "wrong"} << true << pin;
    QTest::newRow("three wrong without a PIN") << QStringList{"wrong", "wrong", "wrong"} << false << quit;
    QTest::newRow("locked out by the system, with a PIN") << QStringList{"lockout"} << true << pin;
    QTest::newRow("Cancel") << QStringList{"cancel"} << false << quit;
    // Cancel ends the application even though a PIN is stored; the PIN screen is kept for used-up
    // tries and for a lockout.
    QTest::newRow("Cancel after a typo, with a PIN") << QStringList{"wrong", "cancel"} << true << quit;
}

void TestSystemAuthentication::gateRetries() {
    QFETCH(QStringList, entries);
    QFETCH(bool, pinStored);
    QFETCH(QString, outcome);
    const QString pin = QStringLiteral("246810");
    ui::lock::LockSettings::saveSystemAuthentication();
    if (pinStored)
        core::Settings::shared().setValue(core::SettingsKey::pinPasswordMac,
                                          ui::lock::ProtectedSecret::protect(pin));
    m_view = makeGatedView();
    // Watches the one dialog through all entries. It turns null if a typo destroys the dialog,
    // which the checks in the loop report instead of crashing.
    QPointer<AuthenticationDialog> dialog;
    QTRY_VERIFY((dialog = openDialog()));
    for (int i = 0; i < entries.size(); ++i) {
        const QString& entry = entries.at(i);
        QVERIFY2(dialog, "the password dialog closed");
        // The previous password may still be under check, and a disabled field would swallow the
        // keys.
        QTRY_VERIFY(!dialog || dialog->passwordField()->isEnabled());
        if (entry == QLatin1String("cancel")) {
            dialog->cancelButton()->click();
        } else if (entry == QLatin1String("lockout")) {
            // Set while the dialog is open, so the launch itself is ordinary and the refusal comes
            // with this entry.
            qputenv("TIVRA_TEST_PAM_LOCKOUT", "1");
            enterPassword(dialog, rightPassword);
        } else {
            enterPassword(dialog, entry == QLatin1String("right") ? rightPassword : wrongPassword);
        }
        // Every entry but the last has to leave the dialog asking. For wrong, wrong, right this
        // runs after the first two; the third ends the request and is judged by the outcome below.
        if (i + 1 < entries.size()) {
            // A typo: the same dialog asks again, and the application goes on.
            QTRY_VERIFY(!dialog ||
                        dialog->statusLabel()->text().startsWith(QStringLiteral("Wrong password.")));
            QVERIFY2(dialog, "a typo closed the password dialog");
            QCOMPARE(openDialog(), dialog.data());
            QCOMPARE(m_terminations, 0);
        }
    }
    if (outcome == QLatin1String("open")) {
        QTRY_VERIFY(m_view->isAuthenticated());
        QVERIFY(!m_view->isLocked());
        QVERIFY(m_view->mainRow()->isEnabled());
        QCOMPARE(m_terminations, 0);
        return;
    }
    if (outcome == QLatin1String("quit")) {
        QTRY_COMPARE(m_terminations, 1);
        QVERIFY(m_view->isLocked());
        // Quitting must not bring up the PIN screen, also in the row where a PIN is stored.
        QVERIFY(!StateValue::shared().loginPinScreenShow());
        return;
    }
    // The PIN lock screen takes over: the window stays locked until the PIN is entered.
    QTRY_VERIFY(m_view->pinLockLayer()->isVisible());
    QTRY_VERIFY(!openDialog());
    QCOMPARE(m_terminations, 0);
    // Locked but not blurred: the lock has passed from the password dialog to the PIN layer, and
    // the main row stays disabled until the PIN is entered.
    QVERIFY(m_view->isLocked());
    QVERIFY(!m_view->mainRow()->isEnabled());
    QVERIFY(!m_view->isStackBlurred());
    auto* screen = qobject_cast<ui::lock::PinLoginScreenMac*>(m_view->pinLockLayer());
    QTest::keyClicks(screen->pinField(), pin);
    QTest::keyClick(screen->pinField(), Qt::Key_Return);
    QTRY_VERIFY(!m_view->isLocked());
    QVERIFY(m_view->mainRow()->isEnabled());
    // The whole way from the refused password through the PIN ends without a single request to
    // quit.
    QCOMPARE(m_terminations, 0);
}

// Supplies main() with a QApplication, which the widgets need. As the test class is declared in
// this .cpp file, its meta-object code has to be included below, or the slots could not be found
// and run.
QTEST_MAIN(TestSystemAuthentication)
#include "tst_systemauthentication.moc"

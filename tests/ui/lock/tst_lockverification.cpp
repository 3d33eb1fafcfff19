// The lock asks for itself before it goes: in the real window under Xvfb, with the account password
// checked by real PAM through pam_wrapper. At launch a mistyped system password can be corrected in
// the same dialog, whose message stays readable in light and dark. Then, in the same window,
// turning the screen lock off and changing the lock type from the settings panel ask for the lock
// configured now (PIN, pattern or system), and only the right entry goes through; a wrong one or
// Cancel leaves the switch on and every stored lock key as it was.
#include "app/appearancesetting.h"
#include "app/relaunch.h"
#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "common/contrast.h"
#include "common/profilefixture.h"
#include "core/settings.h"
#include "locktesthelpers.h"
#include "ui/common/customheaderbutton.h"
#include "ui/common/popover.h"
#include "ui/common/textbutton.h"
#include "ui/common/toggleswitch.h"
#include "ui/home/hometoolbar.h"
#include "ui/home/homeview.h"
#include "ui/lock/authenticationdialog.h"
#include "ui/lock/faceauthenticator.h"
#include "ui/lock/lockpopovers.h"
#include "ui/lock/lockverification.h"
#include "ui/lock/lockwaitlabel.h"
#include "ui/lock/loginpatternscreenmac.h"
#include "ui/lock/pamservice.h"
#include "ui/lock/patterngeometry.h"
#include "ui/lock/patterngridview.h"
#include "ui/lock/patternsecret.h"
#include "ui/lock/pinfield.h"
#include "ui/lock/pinloginscreenmac.h"
#include "ui/lock/protectedsecret.h"
#include "ui/lock/unlockattempts.h"
#include "ui/mainwindow.h"
#include "ui/settings/settingscreen.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace tivra;
using app::StateValue;
using ui::lock::AuthenticationDialog;
using ui::lock::LockVerification;
namespace Key = core::SettingsKey;

namespace {

const QString rightPassword = QStringLiteral("tea at five 31");
const QString wrongPassword = QStringLiteral("tea at four 31");
const QString rightPin = QStringLiteral("470215");
const QString wrongPin = QStringLiteral("470216");
const std::initializer_list<int> rightDots{0, 1, 2, 5, 8, 7};
const std::initializer_list<int> wrongDots{6, 3, 0, 1, 2, 5};

AuthenticationDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AuthenticationDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

/// The contrast ratio of the text in `image` against what is behind it: the most frequent colour
/// is the background, the pixel that differs most from it in luminance is the text's ink.
double textContrast(const QImage& image) {
    const auto [background, ink] = backgroundAndInk(image);
    return contrast(background, ink);
}

/// The part of a grab of `top` that `widget` covers.
QImage grabOf(QWidget* top, QWidget* widget) {
    return top->grab(QRect(widget->mapTo(top, QPoint()), widget->size())).toImage();
}

/// Saves the whole screen (the window and whatever lies above it) when TIVRA_TEST_SCREENSHOTS names
/// a directory.
void screenshot(const QString& name) {
    const QByteArray shots = qgetenv("TIVRA_TEST_SCREENSHOTS");
    if (shots.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(shots));
    QTest::qWait(200);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(shots), name));
}

QString storedPattern(std::initializer_list<int> numbers) {
    return ui::lock::PatternSecret::protect(QList<int>(numbers));
}

const QStringList lockKeys{Key::isLockOn,   Key::defaultMac,     Key::pinMac,
                           Key::patternMac, Key::pinPasswordMac, Key::patternIDMac};

/// Every stored lock key, as text.
QStringList storedLock() {
    QStringList values;
    for (const QString& key : lockKeys)
        values << key + QLatin1Char('=') + core::Settings::shared().textValue(key);
    return values;
}

} // namespace

class TestLockVerification : public QObject {
    Q_OBJECT
public:
    explicit TestLockVerification(ProfileFixture& profile) : m_profile(profile) {}

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void systemLockTakesATypoAtLaunch();
    void lockChangesAskForTheLock_data();
    void lockChangesAskForTheLock();
    void checkFallsBackToThePin_data();
    void checkFallsBackToThePin();
    void checkIsReadableAndInsideTheWindow_data();
    void checkIsReadableAndInsideTheWindow();
    void waitAfterWrongAttemptsHoldsInTheCheck();

private:
    ui::home::HomeView* home() const { return m_window->homeView(); }
    /// Stores a lock of `kind` ("PIN", "pattern", "system"), switched on.
    void storeLock(const QString& kind);
    /// Opens the settings panel and waits until its switch can be clicked.
    ui::settings::SettingScreen* openSettings();

    ProfileFixture& m_profile;
    QTemporaryDir m_dir;
    std::unique_ptr<ui::MainWindow> m_window;
    int m_terminations = 0;
};

void TestLockVerification::initTestCase() {
    const QString passdb = m_dir.filePath(QStringLiteral("passdb"));
    QFile file(passdb);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray user = ui::lock::PamService::currentUser().toLocal8Bit();
    QVERIFY(!user.isEmpty());
    file.write(user + ':' + rightPassword.toUtf8() + ":tivra-note\n");
    file.close();
    qputenv("PAM_MATRIX_PASSWD", passdb.toLocal8Bit());
    qputenv("TIVRA_TEST_PAM_LOCKOUT", "0");
    ui::lock::FaceAuthenticator::shared().setServiceDirectories({QStringLiteral(TIVRA_PAM_SERVICES)});
    app::setApplicationExitHandlers([] {}, [this] { ++m_terminations; });
    QApplication::setCursorFlashTime(0);

    // A returning user whose notes are behind the system lock.
    core::Settings& settings = core::Settings::shared();
    settings.setValue(Key::privacyPromptShown, true);
    storeLock(QStringLiteral("system"));
    app::AppearanceSetting::shared().choose(app::AppearanceChoice::Light);
    m_window = std::make_unique<ui::MainWindow>();
    m_window->resize(1200, 800);
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestLockVerification::cleanup() {
    if (AuthenticationDialog* dialog = openDialog())
        dialog->cancelButton()->click();
    StateValue::shared().setLockTypePopover(false);
    ui::lock::UnlockAttempts::reset();
    QCOMPARE(m_terminations, 0);
}

void TestLockVerification::cleanupTestCase() {
    m_window.reset();
    app::AppearanceSetting::shared().choose(app::AppearanceChoice::System);
    // Neither the log nor the settings hold a password, a PIN or a pattern text.
    core::Settings::shared().sync();
    for (const QString& path :
         {m_profile.file(QStringLiteral("tivra-note.log")), m_profile.file(QStringLiteral("settings.ini"))}) {
        const QByteArray text = locktest::fileText(path);
        for (const QString& secret : {rightPassword, wrongPassword, rightPin, wrongPin})
            QVERIFY2(!text.contains(secret.toUtf8()), qPrintable(path));
        QVERIFY2(!text.contains("50.0,"), qPrintable(path));
    }
}

void TestLockVerification::storeLock(const QString& kind) {
    core::Settings& settings = core::Settings::shared();
    for (const QString& key : lockKeys)
        settings.remove(key);
    settings.setValue(Key::isLockOn, true);
    if (kind == QLatin1String("system")) {
        settings.setValue(Key::defaultMac, true);
    } else if (kind == QLatin1String("PIN")) {
        settings.setValue(Key::pinMac, true);
        settings.setValue(Key::pinPasswordMac, ui::lock::ProtectedSecret::protect(rightPin));
    } else {
        settings.setValue(Key::patternMac, true);
        settings.setValue(Key::pinMac, true);
        settings.setValue(Key::patternIDMac, storedPattern(rightDots));
        settings.setValue(Key::pinPasswordMac, ui::lock::ProtectedSecret::protect(rightPin));
    }
}

ui::settings::SettingScreen* TestLockVerification::openSettings() {
    // The gear, as the user opens the panel (left open by a failed row, it stays open).
    if (!StateValue::shared().isSettingOpen())
        QTest::mouseClick(home()->toolbar()->settingsButton(), Qt::LeftButton);
    if (!StateValue::shared().isSettingOpen())
        return nullptr;
    auto* screen = qobject_cast<ui::settings::SettingScreen*>(home()->settingsRegion());
    if (!screen)
        return nullptr;
    if (!QTest::qWaitFor([&] { return screen->lockSwitch()->isVisible(); }))
        return nullptr;
    // The panel has slid in once its width stops growing (how wide depends on the window's room).
    int width = -1;
    if (!QTest::qWaitFor([&] {
            const bool settled = width == screen->width() && width > 0;
            width = screen->width();
            QTest::qWait(100);
            return settled;
        }))
        return nullptr;
    return screen;
}

void TestLockVerification::systemLockTakesATypoAtLaunch() {
    // The window opens blurred and asks for the account password.
    QPointer<AuthenticationDialog> dialog;
    QTRY_VERIFY((dialog = openDialog()));
    QVERIFY(home()->isLocked());

    // A typo: the dialog stays, says so, and takes the next try.
    QTest::keyClicks(dialog->passwordField(), wrongPassword);
    QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
    QTRY_VERIFY(!dialog || dialog->statusLabel()->text().startsWith(QStringLiteral("Wrong password.")));
    QVERIFY2(dialog, "the typo closed the password dialog");
    QCOMPARE(dialog->statusLabel()->text(), QStringLiteral("Wrong password. 2 attempts left."));
    QTRY_VERIFY(dialog->passwordField()->hasFocus());
    QVERIFY(dialog->passwordField()->text().isEmpty());
    QCOMPARE(openDialog(), dialog);
    QVERIFY(home()->isLocked());
    QCOMPARE(m_terminations, 0);

    // The message is readable in both appearances (measured on the dialog's pixels).
    for (const bool dark : {false, true}) {
        app::AppearanceSetting::shared().choose(dark ? app::AppearanceChoice::Dark
                                                     : app::AppearanceChoice::Light);
        QTest::qWait(200);
        const double contrast = textContrast(grabOf(dialog, dialog->statusLabel()));
        QVERIFY2(contrast >= 4.5,
                 qPrintable(QStringLiteral("%1: %2").arg(dark ? "dark" : "light").arg(contrast)));
        screenshot(dark ? QStringLiteral("wrong-password-dark") : QStringLiteral("wrong-password-light"));
    }
    app::AppearanceSetting::shared().choose(app::AppearanceChoice::Light);

    // The right password opens the notes.
    QTest::keyClicks(dialog->passwordField(), rightPassword);
    QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
    QTRY_VERIFY(!home()->isLocked());
    QTRY_VERIFY(!openDialog());
    QVERIFY(home()->mainRow()->isEnabled());
    QCOMPARE(m_terminations, 0);
}

void TestLockVerification::lockChangesAskForTheLock_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("turnOff"); // otherwise "Edit Screen Lock"
    QTest::addColumn<QString>("entry");
    for (const char* kind : {"PIN", "pattern", "system"})
        for (const bool turnOff : {true, false})
            for (const char* entry : {"right", "wrong", "cancel"})
                QTest::addRow("%s, %s, %s", kind, turnOff ? "turn off" : "change type", entry)
                    << QString::fromLatin1(kind) << turnOff << QString::fromLatin1(entry);
}

void TestLockVerification::lockChangesAskForTheLock() {
    QFETCH(QString, kind);
    QFETCH(bool, turnOff);
    QFETCH(QString, entry);
    QVERIFY(!home()->isLocked());
    storeLock(kind);
    const QStringList before = storedLock();
    ui::settings::SettingScreen* settings = openSettings();
    QVERIFY(settings);
    QVERIFY(settings->isLockOn());

    QTest::mouseClick(turnOff ? static_cast<QWidget*>(settings->lockSwitch())
                              : static_cast<QWidget*>(settings->editScreenLockButton()),
                      Qt::LeftButton);
    // Nothing has changed yet: the lock is asked for first.
    QVERIFY(settings->isLockOn());
    QCOMPARE(storedLock(), before);
    QVERIFY(!StateValue::shared().lockTypePopover());
    LockVerification* check = settings->lockVerification();
    QVERIFY(check);
    const auto purpose = turnOff ? LockVerification::Purpose::TurnOff : LockVerification::Purpose::ChangeType;

    if (kind == QLatin1String("system")) {
        QCOMPARE(check->check(), LockVerification::Check::System);
        AuthenticationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog()));
        QCOMPARE(dialog->reasonLabel()->text(), LockVerification::systemReasonText(purpose));
        if (entry == QLatin1String("cancel")) {
            dialog->cancelButton()->click();
        } else {
            const int tries =
                entry == QLatin1String("right") ? 1 : ui::lock::FaceAuthenticator::passwordTries;
            for (int i = 0; i < tries; ++i) {
                QTRY_VERIFY(dialog->passwordField()->isEnabled());
                QVERIFY(settings->isLockOn());
                QTest::keyClicks(dialog->passwordField(),
                                 entry == QLatin1String("right") ? rightPassword : wrongPassword);
                QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
            }
        }
        QTRY_VERIFY(!openDialog());
    } else {
        // The lock screen the user knows, over the whole window, with the reason and Cancel.
        const bool pattern = kind == QLatin1String("pattern");
        QCOMPARE(check->check(), pattern ? LockVerification::Check::Pattern : LockVerification::Check::Pin);
        QTRY_VERIFY(check->cover() && check->cover()->isVisible());
        QCOMPARE(check->reasonLabel()->text(), LockVerification::reasonText(purpose));
        if (entry == QLatin1String("cancel")) {
            QTest::mouseClick(check->cancelButton(), Qt::LeftButton);
        } else if (pattern) {
            ui::lock::PatternGridView* grid = check->patternScreen()->grid();
            QTRY_VERIFY(grid->isVisible() && grid->isEnabled());
            locktest::drag(grid,
                           locktest::dots(grid, entry == QLatin1String("right") ? rightDots : wrongDots));
        } else {
            ui::lock::PinField* field = check->pinScreen()->pinField();
            QTRY_VERIFY(field->isVisible() && field->isEnabled());
            QTest::keyClicks(field, entry == QLatin1String("right") ? rightPin : wrongPin);
            QTest::keyClick(field, Qt::Key_Return);
        }
        if (entry == QLatin1String("wrong")) {
            // Refused as at the lock screen, counted towards the wait, and still asking.
            if (pattern)
                QTRY_COMPARE(check->patternScreen()->wrongPatternMessage()->text(),
                             QStringLiteral("Invalid Password"));
            else
                QTRY_VERIFY(check->pinScreen()->invalidMessage()->isVisible());
            QCOMPARE(ui::lock::UnlockAttempts::failures(), 1);
            QVERIFY(check->cover()->isVisible());
            QVERIFY(settings->isLockOn());
            QCOMPARE(storedLock(), before);
            screenshot(QStringLiteral("check-%1-wrong").arg(kind));
            // Gives up with Escape, where the typing went.
            QTest::keyClick(pattern ? static_cast<QWidget*>(check->cover())
                                    : static_cast<QWidget*>(check->pinScreen()->pinField()),
                            Qt::Key_Escape);
        }
    }

    QTRY_VERIFY(!settings->lockVerification());
    QVERIFY(!home()->isLocked()); // the window's own lock was never raised
    if (entry != QLatin1String("right")) {
        QVERIFY(settings->isLockOn());
        QVERIFY(settings->lockSwitch()->isChecked());
        QCOMPARE(storedLock(), before);
        QVERIFY(!StateValue::shared().lockTypePopover());
        StateValue::shared().setIsSettingOpen(false);
        return;
    }
    if (kind != QLatin1String("system"))
        QCOMPARE(ui::lock::UnlockAttempts::failures(), 0);
    if (turnOff) {
        // Off, and the kept lock type stays stored for a later switch back on.
        QTRY_VERIFY(!settings->isLockOn());
        QVERIFY(!core::Settings::shared().boolValue(Key::isLockOn));
        QStringList expected = before;
        expected[0] = Key::isLockOn + QStringLiteral("=false");
        QCOMPARE(storedLock(), expected);
    } else {
        // The chooser opens; nothing is stored until a type is chosen and set up.
        QTRY_VERIFY(StateValue::shared().lockTypePopover());
        auto* popovers = home()->findChild<ui::lock::LockPopovers*>();
        QTRY_VERIFY(popovers->chooser() && popovers->chooser()->isVisible());
        QVERIFY(settings->isLockOn());
        QCOMPARE(storedLock(), before);
        StateValue::shared().setLockTypePopover(false);
    }
    StateValue::shared().setIsSettingOpen(false);
}

void TestLockVerification::checkFallsBackToThePin_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("three wrong patterns") << "pattern";
    QTest::newRow("three wrong system passwords, a PIN stored") << "system";
}

void TestLockVerification::checkFallsBackToThePin() {
    QFETCH(QString, kind);
    storeLock(kind);
    core::Settings::shared().setValue(Key::pinPasswordMac, ui::lock::ProtectedSecret::protect(rightPin));
    const QStringList before = storedLock();
    ui::settings::SettingScreen* settings = openSettings();
    QVERIFY(settings);
    QTest::mouseClick(settings->lockSwitch(), Qt::LeftButton);
    LockVerification* check = settings->lockVerification();
    QVERIFY(check);
    for (int i = 0; i < 3; ++i) {
        if (kind == QLatin1String("pattern")) {
            QTRY_VERIFY(check->patternScreen() && check->patternScreen()->grid()->isEnabled());
            ui::lock::PatternGridView* grid = check->patternScreen()->grid();
            locktest::drag(grid, locktest::dots(grid, wrongDots));
        } else {
            AuthenticationDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = openDialog()) && dialog->passwordField()->isEnabled());
            QTest::keyClicks(dialog->passwordField(), wrongPassword);
            QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
        }
        QVERIFY(settings->isLockOn());
    }
    // The PIN lock screen takes over, as it does at launch; the right PIN turns the lock off.
    QTRY_COMPARE(check->check(), LockVerification::Check::Pin);
    QTRY_VERIFY(check->pinScreen() && check->pinScreen()->isVisible() && check->cover()->isVisible());
    QVERIFY(!openDialog());
    QCOMPARE(storedLock(), before);
    QVERIFY(settings->isLockOn());
    ui::lock::PinField* field = check->pinScreen()->pinField();
    QTRY_VERIFY(field->isEnabled());
    QTest::keyClicks(field, rightPin);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(!settings->lockVerification());
    QVERIFY(!settings->isLockOn());
    QVERIFY(!core::Settings::shared().boolValue(Key::isLockOn));
    QCOMPARE(ui::lock::UnlockAttempts::failures(), 0);
    QVERIFY(!home()->isLocked());
    StateValue::shared().setIsSettingOpen(false);
}

void TestLockVerification::checkIsReadableAndInsideTheWindow_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dark");
    QTest::newRow("PIN, light") << "PIN" << false;
    QTest::newRow("PIN, dark") << "PIN" << true;
    QTest::newRow("pattern, light") << "pattern" << false;
    QTest::newRow("pattern, dark") << "pattern" << true;
}

void TestLockVerification::checkIsReadableAndInsideTheWindow() {
    QFETCH(QString, kind);
    QFETCH(bool, dark);
    app::AppearanceSetting::shared().choose(dark ? app::AppearanceChoice::Dark
                                                 : app::AppearanceChoice::Light);
    // The smallest window: the check still fits inside it.
    m_window->resize(m_window->minimumSize());
    QTest::qWait(200);
    storeLock(kind);
    ui::settings::SettingScreen* settings = openSettings();
    QVERIFY(settings);
    QTest::mouseClick(settings->lockSwitch(), Qt::LeftButton);
    LockVerification* check = settings->lockVerification();
    QVERIFY(check);
    QTRY_VERIFY(check->cover() && check->cover()->isVisible());
    QTest::qWait(300);
    const QRect window(m_window->mapToGlobal(QPoint()), m_window->size());
    const QRect cover(check->cover()->mapToGlobal(QPoint()), check->cover()->size());
    QVERIFY2(window.contains(cover), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                    .arg(cover.x())
                                                    .arg(cover.y())
                                                    .arg(cover.width())
                                                    .arg(cover.height())));
    QVERIFY(check->cancelButton()->isVisible());
    const QRect cancel(check->cancelButton()->mapToGlobal(QPoint()), check->cancelButton()->size());
    QVERIFY(window.contains(cancel));
    for (QWidget* text :
         {static_cast<QWidget*>(check->reasonLabel()), static_cast<QWidget*>(check->cancelButton())}) {
        const double contrast = textContrast(grabOf(check->cover(), text));
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(text->objectName()).arg(contrast)));
    }
    screenshot(QStringLiteral("check-%1-%2").arg(kind, dark ? "dark" : "light"));
    QTest::mouseClick(check->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!settings->lockVerification());
    QVERIFY(settings->isLockOn());
    StateValue::shared().setIsSettingOpen(false);
    app::AppearanceSetting::shared().choose(app::AppearanceChoice::Light);
    m_window->resize(1200, 800);
}

void TestLockVerification::waitAfterWrongAttemptsHoldsInTheCheck() {
    // Four wrong PINs at the lock screen cost nothing; the fifth, entered here, starts the wait.
    storeLock(QStringLiteral("PIN"));
    for (int i = 0; i < ui::lock::UnlockAttempts::freeAttempts; ++i)
        ui::lock::UnlockAttempts::recordFailure();
    ui::settings::SettingScreen* settings = openSettings();
    QVERIFY(settings);
    QTest::mouseClick(settings->lockSwitch(), Qt::LeftButton);
    LockVerification* check = settings->lockVerification();
    QVERIFY(check);
    QTRY_VERIFY(check->cover() && check->cover()->isVisible());
    ui::lock::PinField* field = check->pinScreen()->pinField();
    QTRY_VERIFY(field->isEnabled());
    QTest::keyClicks(field, wrongPin);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(ui::lock::UnlockAttempts::isWaiting());
    QTRY_VERIFY(!field->isEnabled());
    QVERIFY(check->pinScreen()->waitMessage()->isVisible());
    // A new check is no way around the wait either.
    QTest::mouseClick(check->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!settings->lockVerification());
    QTest::mouseClick(settings->lockSwitch(), Qt::LeftButton);
    check = settings->lockVerification();
    QVERIFY(check);
    QTRY_VERIFY(check->cover() && check->cover()->isVisible());
    QVERIFY(!check->pinScreen()->pinField()->isEnabled());
    QVERIFY(check->pinScreen()->waitMessage()->isVisible());
    QTest::mouseClick(check->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!settings->lockVerification());
    QVERIFY(settings->isLockOn());
    StateValue::shared().setIsSettingOpen(false);
}

int main(int argc, char** argv) {
    ProfileFixture profile;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestLockVerification test(profile);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockverification.moc"

// Guessing the PIN or the pattern: after five wrong attempts the lock screens refuse entries for a
// growing wait, shown as a countdown, kept across restarts and never stretched by a clock moved
// back; the right PIN or pattern clears the count.
#include "app/notelibrary.h"
#include "app/relaunch.h"
#include "app/statevalue.h"
#include "common/contrast.h"
#include "common/profilefixture.h"
#include "core/settings.h"
#include "locktesthelpers.h"
#include "ui/home/homeview.h"
#include "ui/lock/faceauthenticator.h"
#include "ui/lock/lockpopovers.h"
#include "ui/lock/lockwaitlabel.h"
#include "ui/lock/loginpatternscreenmac.h"
#include "ui/lock/patterngridview.h"
#include "ui/lock/pinfield.h"
#include "ui/lock/pinloginscreenmac.h"
#include "ui/lock/privacylock.h"
#include "ui/lock/protectedsecret.h"
#include "ui/lock/setpinscreen.h"
#include "ui/lock/unlockattempts.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace tivra;
using app::NoteLibrary;
using app::StateValue;
using ui::lock::LoginPatternScreenMac;
using ui::lock::PinLoginScreenMac;
using ui::lock::ProtectedSecret;
using ui::lock::UnlockAttempts;
namespace Key = core::SettingsKey;

namespace {
const QString rightPin = QStringLiteral("205718");
const QString wrongPin = QStringLiteral("205719");
constexpr qint64 second = 1000;
constexpr qint64 start = 1'800'000'000'000; // a fixed moment, in ms since the epoch

/// The wall clock the lock reads, moved by the tests.
qint64 g_now = start;

/// The contrast ratio between the lightest and the darkest pixel of the middle of `image`, away
/// from its rounded corners: text against its box.
double contrast(const QImage& image) {
    double lightest = 0, darkest = 1;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        for (int x = 10; x < image.width() - 10; ++x) {
            const double l = luminance(image.pixelColor(x, y));
            lightest = std::max(lightest, l);
            darkest = std::min(darkest, l);
        }
    }
    return (lightest + 0.05) / (darkest + 0.05);
}

/// The luminance of the lightest pixel within 5 points of the middle dot's centre of `grid`, as
/// the screen under it shows it.
double middleDotLuminance(ui::lock::PatternGridView* grid) {
    const QImage image = grid->parentWidget()->grab(grid->geometry()).toImage();
    const qreal scale = image.devicePixelRatio();
    const QPointF centre = locktest::dots(grid, {4}).first() * scale;
    double lightest = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
            lightest = std::max(
                lightest, luminance(image.pixelColor(QPoint(int(centre.x()) + dx, int(centre.y()) + dy))));
    return lightest;
}
} // namespace

class TestUnlockAttempts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void waitLengths_data();
    void waitLengths();
    void waitTexts_data();
    void waitTexts();
    void pinScreen_data();
    void pinScreen();
    void patternAndPinShareTheCount();
    void changeFlowCountsWrongCurrentPins();

private:
    void openWindow();
    PinLoginScreenMac* pinLock() const { return qobject_cast<PinLoginScreenMac*>(m_view->pinLockLayer()); }
    /// Enters `pin` at the PIN lock screen and waits until it has been checked.
    void enterPin(const QString& pin);

    ProfileFixture m_profile;
    QTemporaryDir m_noPamServices;
    std::unique_ptr<ui::home::HomeView> m_view;
};

void TestUnlockAttempts::initTestCase() {
    app::setApplicationExitHandlers([] {}, [] {});
    ui::lock::FaceAuthenticator::shared().setServiceDirectories({m_noPamServices.path()});
    UnlockAttempts::setClock([] { return g_now; });
}

void TestUnlockAttempts::init() {
    m_view.reset();
    g_now = start;
    locktest::lowerLockFlags();
    NoteLibrary::shared().setIsLoading(false);
    core::Settings& settings = core::Settings::shared();
    settings.removeAll();
    settings.setValue(Key::privacyPromptShown, true);
    settings.setValue(Key::isLockOn, true);
    settings.setValue(Key::pinMac, true);
    settings.setValue(Key::pinPasswordMac, ProtectedSecret::protect(rightPin));
}

void TestUnlockAttempts::cleanup() {
    m_view.reset();
    locktest::lowerLockFlags();
    // Neither the log nor the settings hold a PIN.
    for (const QString& name : {QStringLiteral("tivra-note.log"), QStringLiteral("settings.ini")}) {
        const QByteArray text = locktest::fileText(m_profile.file(name));
        QVERIFY(!text.contains(rightPin.toUtf8()));
        QVERIFY(!text.contains(wrongPin.toUtf8()));
    }
}

void TestUnlockAttempts::openWindow() {
    m_view = std::make_unique<ui::home::HomeView>();
    ui::lock::PrivacyLock::install(*m_view);
    m_view->resize(m_view->minimumSize());
    m_view->show();
    QApplication::setActiveWindow(m_view.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QTRY_VERIFY(m_view->isLockScreenPresent());
}

void TestUnlockAttempts::enterPin(const QString& pin) {
    PinLoginScreenMac* screen = pinLock();
    screen->pinField()->clear();
    QTest::keyClicks(screen->pinField(), pin);
    QTest::keyClick(screen->pinField(), Qt::Key_Return);
    QTRY_VERIFY(!screen->isBusy());
}

void TestUnlockAttempts::waitLengths_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("wait");
    QTest::newRow("none wrong") << 0 << qint64(0);
    QTest::newRow("four wrong") << 4 << qint64(0);
    QTest::newRow("fifth wrong") << 5 << 30 * second;
    QTest::newRow("sixth wrong") << 6 << 60 * second;
    QTest::newRow("seventh wrong") << 7 << 120 * second;
    QTest::newRow("fifteenth wrong: the longest") << 15 << UnlockAttempts::longestDelayMs;
    QTest::newRow("a thousand wrong: still the longest") << 1000 << UnlockAttempts::longestDelayMs;
}

void TestUnlockAttempts::waitLengths() {
    QFETCH(int, failures);
    QFETCH(qint64, wait);
    QCOMPARE(UnlockAttempts::delayAfter(failures), wait);
    for (int i = 0; i < failures; ++i)
        UnlockAttempts::recordFailure();
    QCOMPARE(UnlockAttempts::failures(), failures);
    QCOMPARE(UnlockAttempts::remainingMs(), wait);
}

void TestUnlockAttempts::waitTexts_data() {
    QTest::addColumn<qint64>("left");
    QTest::addColumn<QString>("text");
    QTest::newRow("30 s") << 30 * second << "Too many wrong attempts. Try again in 30 seconds.";
    QTest::newRow("a part of a second") << qint64(200) << "Too many wrong attempts. Try again in 1 second.";
    QTest::newRow("a minute") << 60 * second << "Too many wrong attempts. Try again in 1 min 00 s.";
    QTest::newRow("minutes") << 125 * second << "Too many wrong attempts. Try again in 2 min 05 s.";
    QTest::newRow("hours") << UnlockAttempts::longestDelayMs
                           << "Too many wrong attempts. Try again in 8 h 32 min.";
}

void TestUnlockAttempts::waitTexts() {
    QFETCH(qint64, left);
    QFETCH(QString, text);
    QCOMPARE(UnlockAttempts::waitText(left), text);
}

void TestUnlockAttempts::pinScreen_data() {
    // What happens at the PIN lock screen, step by step: "wrong", "right" (a PIN entered),
    // "restart" (a new window on the same settings, read back from disk), "+N"/"-N" (the clock
    // moved by N seconds).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<int>("failures");
    const QStringList fiveWrong{"wrong", "wrong", "wrong", "wrong", "wrong"};
    QTest::newRow("four wrong: no wait")
        << QStringList{"wrong", "wrong", "wrong", "wrong"} << false << qint64(0) << false << 4;
    QTest::newRow("fifth wrong: 30 s shown") << fiveWrong << true << 30 * second << false << 5;
    QTest::newRow("counting down") << fiveWrong + QStringList{"+12"} << true << 18 * second << false << 5;
    QTest::newRow("the right PIN refused during the wait")
        << fiveWrong + QStringList{"+10", "right"} << true << 20 * second << false << 5;
    QTest::newRow("a restart keeps the wait")
        << fiveWrong + QStringList{"+10", "restart"} << true << 20 * second << false << 5;
    QTest::newRow("after the wait, the sixth wrong waits 60 s")
        << fiveWrong + QStringList{"+31", "wrong"} << true << 60 * second << false << 6;
    QTest::newRow("a restart after the wait: entries taken")
        << fiveWrong + QStringList{"restart", "+30"} << false << qint64(0) << false << 5;
    QTest::newRow("the clock moved back a day: no longer than the wait")
        << fiveWrong + QStringList{"-86400"} << true << 30 * second << false << 5;
    QTest::newRow("the clock moved back, then the wait runs out")
        << fiveWrong + QStringList{"-86400", "restart", "+30"} << false << qint64(0) << false << 5;
    QTest::newRow("the right PIN after the wait clears the count")
        << fiveWrong + QStringList{"+30", "right"} << false << qint64(0) << true << 0;
}

void TestUnlockAttempts::pinScreen() {
    QFETCH(QStringList, steps);
    QFETCH(bool, waiting);
    QFETCH(qint64, left);
    QFETCH(bool, unlocked);
    QFETCH(int, failures);
    openWindow();
    for (const QString& step : steps) {
        if (step == QStringLiteral("wrong") || step == QStringLiteral("right")) {
            enterPin(step == QStringLiteral("right") ? rightPin : wrongPin);
        } else if (step == QStringLiteral("restart")) {
            core::Settings::shared().sync();
            m_view.reset();
            locktest::lowerLockFlags();
            // What a new process reads: the file on disk.
            QSettings onDisk(m_profile.file(QStringLiteral("settings.ini")), QSettings::IniFormat);
            QVERIFY(onDisk.contains(Key::unlockFailures));
            openWindow();
        } else {
            g_now += step.toLongLong() * second;
            pinLock()->waitMessage()->refresh(); // as its next tick does
        }
    }
    PinLoginScreenMac* screen = pinLock();
    ui::lock::LockWaitLabel* wait = screen->waitMessage();
    QCOMPARE(UnlockAttempts::failures(), failures);
    QCOMPARE(UnlockAttempts::remainingMs(), left);
    QCOMPARE(!StateValue::shared().loginPinScreenShow(), unlocked);
    if (unlocked)
        return;
    // The screen follows within a tick of its countdown.
    QTRY_COMPARE(wait->isVisible(), waiting);
    QCOMPARE(screen->pinField()->isEnabled(), !waiting);
    QCOMPARE(screen->logInButton()->isEnabled(), !waiting);
    if (waiting) {
        QTRY_COMPARE(wait->text(), UnlockAttempts::waitText(left));
        // The text reads well: its colour stands far from its box's.
        QVERIFY2(contrast(wait->grab().toImage()) >= 4.5, "the countdown is hard to read");
        // "Log In" looks off, and still reads.
        QVERIFY2(contrast(screen->logInButton()->grab().toImage()) >= 4.5, "\"Log In\" is hard to read");
        // Typed keys go nowhere while the wait runs.
        QTest::keyClicks(screen->pinField(), rightPin);
        QVERIFY(screen->pinField()->text().isEmpty());
        screen->logIn();
        QVERIFY(!screen->isBusy());
        QVERIFY(StateValue::shared().loginPinScreenShow());
        // Then the wait runs out on its own, and the field takes the keys again.
        g_now += left;
        QTRY_VERIFY(!wait->isVisible());
        QVERIFY(screen->pinField()->isEnabled());
        QTRY_VERIFY(screen->pinField()->hasFocus());
    }
}

void TestUnlockAttempts::patternAndPinShareTheCount() {
    core::Settings& settings = core::Settings::shared();
    settings.setValue(Key::pinMac, false);
    settings.setValue(Key::patternMac, true);
    settings.setValue(Key::patternIDMac, ProtectedSecret::protect(QStringLiteral("50.0,50.0-150.0,50.0")));
    openWindow();
    auto* pattern = qobject_cast<LoginPatternScreenMac*>(m_view->patternLockLayer());
    QTRY_VERIFY(pattern->isVisible());
    // Three wrong patterns hand over to the PIN, two wrong PINs make five.
    for (int i = 0; i < 3; ++i) {
        pattern->check();
        QTRY_VERIFY(!pattern->isBusy());
    }
    QTRY_VERIFY(!StateValue::shared().loginPatternScreenShow());
    QVERIFY(pinLock()->isVisible());
    enterPin(wrongPin);
    QVERIFY(!pinLock()->waitMessage()->isVisible());
    enterPin(wrongPin);
    QTRY_VERIFY(pinLock()->waitMessage()->isVisible());
    QCOMPARE(UnlockAttempts::failures(), 5);

    // After a restart the pattern screen is up again, and refuses drags until the wait is over.
    m_view.reset();
    locktest::lowerLockFlags();
    openWindow();
    pattern = qobject_cast<LoginPatternScreenMac*>(m_view->patternLockLayer());
    QTRY_VERIFY(pattern->isVisible());
    QVERIFY(pattern->waitMessage()->isVisible());
    QVERIFY(!pattern->grid()->isEnabled());
    QVERIFY(pattern->grid()->isWaiting());
    // The dots look off while the wait runs: faint rings, no white discs.
    const double waitingDot = middleDotLuminance(pattern->grid());
    pattern->check(); // refused: no count, no handover
    QCOMPARE(UnlockAttempts::failures(), 5);
    QVERIFY(StateValue::shared().loginPatternScreenShow());
    g_now += 30 * second;
    QTRY_VERIFY(!pattern->waitMessage()->isVisible());
    QVERIFY(pattern->grid()->isEnabled());
    QVERIFY(!pattern->grid()->isWaiting());
    const double readyDot = middleDotLuminance(pattern->grid());
    QVERIFY2(readyDot > 0.9, qPrintable(QString::number(readyDot))); // a white disc
    // Told apart at a glance: at least 3:1 between the two looks.
    QVERIFY2((readyDot + 0.05) / (waitingDot + 0.05) >= 3,
             qPrintable(QStringLiteral("%1 against %2").arg(readyDot).arg(waitingDot)));
    // The sixth wrong attempt, a pattern, earns the next wait.
    pattern->check();
    QTRY_VERIFY(!pattern->isBusy());
    QCOMPARE(UnlockAttempts::failures(), 6);
    QTRY_VERIFY(pattern->waitMessage()->isVisible());
    QCOMPARE(UnlockAttempts::remainingMs(), 60 * second);
}

void TestUnlockAttempts::changeFlowCountsWrongCurrentPins() {
    // "Change Passcode" asks for the current PIN: no faster a way to guess it.
    for (int i = 0; i < 4; ++i)
        UnlockAttempts::recordFailure();
    openWindow();
    pinLock()->changePasscodeButton()->click();
    auto* popovers = m_view->findChild<ui::lock::LockPopovers*>();
    QTRY_VERIFY(popovers->pinSetup() && popovers->pinSetup()->isVisible());
    auto* setup = popovers->pinSetup()->findChild<ui::lock::SetPinScreen*>();
    QTest::keyClicks(setup->currentField(), wrongPin);
    QTest::keyClicks(setup->passwordField(), QStringLiteral("111111"));
    QTest::keyClicks(setup->confirmField(), QStringLiteral("111111"));
    setup->confirm();
    QTRY_VERIFY(!setup->isBusy());
    QCOMPARE(UnlockAttempts::failures(), 5);
    QVERIFY(setup->waitMessage()->isVisible());
    // The right current PIN is refused while the wait runs.
    setup->currentField()->clear();
    QTest::keyClicks(setup->currentField(), rightPin);
    setup->confirm();
    QVERIFY(!setup->isBusy());
    QVERIFY(ProtectedSecret::verify(rightPin, core::Settings::shared().textValue(Key::pinPasswordMac),
                                    ProtectedSecret::Legacy::SixDigits)
                .matches);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestUnlockAttempts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_unlockattempts.moc"

#include "app/relaunch.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "common/contrast.h"
#include "common/profilefixture.h"
#include "core/settings.h"
#include "locktesthelpers.h"
#include "ui/common/popover.h"
#include "ui/home/homeview.h"
#include "ui/lock/askprivacylockscreen.h"
#include "ui/lock/lockpopovers.h"
#include "ui/lock/loginpatternscreenmac.h"
#include "ui/lock/patterngeometry.h"
#include "ui/lock/patterngridview.h"
#include "ui/lock/pinfield.h"
#include "ui/lock/pinloginscreenmac.h"
#include "ui/lock/selectlocktypescreen.h"
#include "ui/lock/setpatternscreen.h"
#include "ui/lock/setpinscreen.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace tivra;
using tivra::app::StateValue;
namespace lock = tivra::ui::lock;

namespace {

/// The contrast ratio of `label`'s text against what is behind it, measured on a screenshot of the
/// display: the lightest against the darkest pixel of its middle band, away from its corners.
double shownContrast(QWidget* label) {
    const QPoint at = label->mapToGlobal(QPoint(0, 0));
    const QImage shot =
        label->screen()->grabWindow(0, at.x(), at.y(), label->width(), label->height()).toImage();
    double lightest = 0, darkest = 1;
    for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y) {
        for (int x = 8; x < shot.width() - 8; ++x) {
            const double l = luminance(shot.pixelColor(x, y));
            lightest = std::max(lightest, l);
            darkest = std::min(darkest, l);
        }
    }
    return (lightest + 0.05) / (darkest + 0.05);
}

/// Runs `check` once in the light and once in the dark appearance, then goes back to light.
template <typename Check> void inBothAppearances(Check check) {
    const QPalette light = QApplication::palette();
    const QPalette dark = locktest::darkPalette(light);
    for (const bool isDark : {false, true}) {
        QApplication::setPalette(isDark ? dark : light);
        QTRY_COMPARE(app::Theme::shared().appearance(),
                     isDark ? app::Appearance::Dark : app::Appearance::Light);
        QTest::qWait(50); // painted on the display
        check(isDark ? "dark" : "light");
    }
    QApplication::setPalette(light);
    QTRY_COMPARE(app::Theme::shared().appearance(), app::Appearance::Light);
}

} // namespace

/// A new user's whole way through the privacy lock in the real window, on a virtual X display:
/// the first-run prompt, "Set Up Now", the 6-digit PIN, the relaunch and the unlock. The relaunch
/// is simulated: the application's relaunch rebuilds the window on the same profile with the lock
/// flags lowered, as a new process starts, because a started process could not be driven here.
class TestLockWindow : public QObject {
    Q_OBJECT
public:
    explicit TestLockWindow(ProfileFixture& profile) : m_profile(profile) {}

private slots:
    void newUserSetsUpAPinAndUnlocksAfterTheRelaunch();
    void newUserSetsUpAPatternThatStillUnlocksOnAnotherScreen();

private:
    ui::home::HomeView* home() const { return m_window->findChild<ui::home::HomeView*>(); }
    void openWindow();

    ProfileFixture& m_profile;
    std::unique_ptr<ui::MainWindow> m_window;
};

void TestLockWindow::openWindow() {
    m_window = std::make_unique<ui::MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QApplication::setActiveWindow(m_window.get());
}

void TestLockWindow::newUserSetsUpAPinAndUnlocksAfterTheRelaunch() {
    int relaunches = 0;
    app::setApplicationExitHandlers([&] { ++relaunches; }, [] { QFAIL("the application was ended"); });
    StateValue& state = StateValue::shared();
    const QString pin = QStringLiteral("482915");

    openWindow();
    // The first-run prompt, once the notes have loaded.
    QTRY_VERIFY(state.askForPrivacy());
    auto* prompt = qobject_cast<lock::AskPrivacyLockScreen*>(home()->privacyLayer());
    QTRY_VERIFY(prompt && prompt->isVisible());
    QVERIFY(home()->isToolbarReduced());
    QTest::mouseClick(prompt->setUpButton(), Qt::LeftButton);

    // The chooser, then the PIN.
    auto* popovers = home()->findChild<lock::LockPopovers*>();
    QTRY_VERIFY(popovers->chooser() && popovers->chooser()->isVisible());
    auto* chooser = popovers->chooser()->findChild<lock::SelectLockTypeScreen*>();
    QTest::mouseClick(chooser->pinButton(), Qt::LeftButton);
    QTRY_VERIFY(popovers->pinSetup() && popovers->pinSetup()->isVisible());
    auto* setup = popovers->pinSetup()->findChild<lock::SetPinScreen*>();
    QVERIFY(!setup->currentField());
    QTRY_VERIFY(setup->passwordField()->hasFocus());
    QTest::keyClicks(setup->passwordField(), pin);
    QTest::keyClick(setup->passwordField(), Qt::Key_Tab);
    QVERIFY(setup->confirmField()->hasFocus());
    QTest::keyClicks(setup->confirmField(), pin);
    QTest::mouseClick(setup->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(relaunches, 1);

    // The relaunch: a new window on the same profile, every flag as a new process has it.
    m_window.reset();
    locktest::lowerLockFlags();
    openWindow();
    QTRY_VERIFY(home()->pinLockLayer()->isVisible());
    QVERIFY(!state.askForPrivacy());
    QVERIFY(home()->isToolbarReduced());
    QVERIFY(!home()->mainRow()->isEnabled());
    auto* screen = qobject_cast<lock::PinLoginScreenMac*>(home()->pinLockLayer());
    QTRY_VERIFY(screen->pinField()->hasFocus());

    // A wrong PIN is refused with its message; the right one opens the notes.
    QTest::keyClicks(screen->pinField(), QStringLiteral("482914"));
    QTest::mouseClick(screen->logInButton(), Qt::LeftButton);
    QTRY_VERIFY(screen->invalidMessage()->isVisible());
    QCOMPARE(screen->invalidMessage()->text(), QStringLiteral("Please enter the correct key"));
    QVERIFY(home()->pinLockLayer()->isVisible());
    // It reads well on the lock screen, in both appearances.
    inBothAppearances([&](const char* appearance) {
        const double ratio = shownContrast(screen->invalidMessage());
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(appearance).arg(ratio)));
    });
    if (QTest::currentTestFailed())
        return;
    screen->pinField()->clear();
    QTest::keyClicks(screen->pinField(), pin);
    QTest::keyClick(screen->pinField(), Qt::Key_Return);
    QTRY_VERIFY(!home()->pinLockLayer()->isVisible());
    QVERIFY(home()->mainRow()->isEnabled());
    QVERIFY(!home()->isToolbarReduced());
    QVERIFY(home()->editorRegion()->isVisible());

    // No readable PIN anywhere the program writes.
    core::Settings::shared().sync();
    const QByteArray settingsText = locktest::fileText(m_profile.file(QStringLiteral("settings.ini")));
    QVERIFY(settingsText.contains("pinPasswordMac"));
    QVERIFY(settingsText.contains("scrypt"));
    for (const QByteArray& secret : {pin.toUtf8(), QByteArrayLiteral("482914")}) {
        QVERIFY(!settingsText.contains(secret));
        QVERIFY(!locktest::fileText(m_profile.file(QStringLiteral("tivra-note.log"))).contains(secret));
    }
    m_window.reset();
}

void TestLockWindow::newUserSetsUpAPatternThatStillUnlocksOnAnotherScreen() {
    int relaunches = 0;
    app::setApplicationExitHandlers([&] { ++relaunches; }, [] { QFAIL("the application was ended"); });
    core::Settings::shared().removeAll(); // a new installation
    StateValue& state = StateValue::shared();
    const QList<int> pattern{0, 4, 8, 5, 2};
    const QString pin = QStringLiteral("730164");

    openWindow();
    QTRY_VERIFY(state.askForPrivacy());
    auto* prompt = qobject_cast<lock::AskPrivacyLockScreen*>(home()->privacyLayer());
    QTRY_VERIFY(prompt && prompt->isVisible());
    QTest::mouseClick(prompt->setUpButton(), Qt::LeftButton);
    auto* popovers = home()->findChild<lock::LockPopovers*>();
    QTRY_VERIFY(popovers->chooser() && popovers->chooser()->isVisible());
    QTest::mouseClick(popovers->chooser()->findChild<lock::SelectLockTypeScreen*>()->patternButton(),
                      Qt::LeftButton);

    // The pattern, drawn twice: a slip in the second drawing is caught and asked for again.
    QTRY_VERIFY(popovers->patternSetup() && popovers->patternSetup()->isVisible());
    auto* setup = popovers->patternSetup()->findChild<lock::SetPatternScreen*>();
    lock::PatternGridView* grid = setup->grid();
    locktest::drag(grid, locktest::dots(grid, {0, 4, 8}));
    QTest::mouseClick(setup->confirmButton(), Qt::LeftButton);
    QCOMPARE(setup->invalidMessage()->text(), QStringLiteral("Please enter a valid pattern."));
    locktest::drag(grid, locktest::dots(grid, pattern)); // starts over, not added to the three
    QCOMPARE(grid->selectedDots(), pattern);
    QTest::mouseClick(setup->confirmButton(), Qt::LeftButton);
    QCOMPARE(setup->instruction()->text(), QStringLiteral("Draw the same pattern again"));
    locktest::drag(grid, locktest::dots(grid, {0, 4, 8, 5}));
    QTest::mouseClick(setup->confirmButton(), Qt::LeftButton);
    QCOMPARE(setup->invalidMessage()->text(), QStringLiteral("The patterns don't match"));
    locktest::drag(grid, locktest::dots(grid, pattern));
    QTest::mouseClick(setup->confirmButton(), Qt::LeftButton);

    // Then the fallback PIN, and the relaunch.
    QTRY_VERIFY(popovers->pinSetup() && popovers->pinSetup()->isVisible());
    auto* pinSetup = popovers->pinSetup()->findChild<lock::SetPinScreen*>();
    QTest::keyClicks(pinSetup->passwordField(), pin);
    QTest::keyClicks(pinSetup->confirmField(), pin);
    QTest::mouseClick(pinSetup->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(relaunches, 1);

    // The next launch is on a screen of another height (another monitor, or the panel moved):
    // the grid is drawn smaller, and its dots are elsewhere.
    m_window.reset();
    locktest::lowerLockFlags();
    openWindow();
    QTRY_VERIFY(home()->patternLockLayer()->isVisible());
    auto* screen = qobject_cast<lock::LoginPatternScreenMac*>(home()->patternLockLayer());
    QCOMPARE(screen->instruction()->text(), QStringLiteral("Draw your pattern"));
    QVERIFY(screen->instruction()->isVisible());
    QVERIFY(screen->usePinButton()->isVisible());
    grid = screen->grid();
    grid->setSide(grid->side() * 0.85);

    // A wrong drawing says so, readably on the blue, in both appearances.
    locktest::drag(grid, locktest::dots(grid, {6, 7, 8, 5}));
    QTRY_VERIFY(!screen->isBusy());
    QCOMPARE(screen->wrongPatternMessage()->text(), QStringLiteral("Invalid Password"));
    QTRY_VERIFY(screen->wrongPatternMessage()->isVisible());
    inBothAppearances([&](const char* appearance) {
        const double ratio = shownContrast(screen->wrongPatternMessage());
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(appearance).arg(ratio)));
    });
    if (QTest::currentTestFailed())
        return;

    // The right dots open the notes.
    locktest::drag(grid, locktest::dots(grid, pattern));
    QTRY_VERIFY(!home()->patternLockLayer()->isVisible());
    QVERIFY(!home()->pinLockLayer()->isVisible());
    QVERIFY(home()->mainRow()->isEnabled());
    QVERIFY(!home()->isToolbarReduced());

    // Neither the pattern nor the PIN can be read where the program writes.
    core::Settings::shared().sync();
    const QByteArray settingsText = locktest::fileText(m_profile.file(QStringLiteral("settings.ini")));
    QVERIFY(settingsText.contains("dots$scrypt$"));
    const QByteArray logText = locktest::fileText(m_profile.file(QStringLiteral("tivra-note.log")));
    for (const QString& secret :
         {lock::PatternGeometry::patternText(pattern, grid->side()), QStringLiteral("0-4-8-5-2"), pin}) {
        QVERIFY(!settingsText.contains(secret.toUtf8()));
        QVERIFY(!logText.contains(secret.toUtf8()));
    }
    m_window.reset();
}

int main(int argc, char** argv) {
    ProfileFixture profile;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestLockWindow test(profile);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockwindow.moc"

#include "app/relaunch.h"
#include "app/statevalue.h"
#include "common/profilefixture.h"
#include "core/settings.h"
#include "locktesthelpers.h"
#include "ui/common/popover.h"
#include "ui/home/homeview.h"
#include "ui/lock/askprivacylockscreen.h"
#include "ui/lock/lockpopovers.h"
#include "ui/lock/pinfield.h"
#include "ui/lock/pinloginscreenmac.h"
#include "ui/lock/selectlocktypescreen.h"
#include "ui/lock/setpinscreen.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace tivra;
using tivra::app::StateValue;
namespace lock = tivra::ui::lock;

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

int main(int argc, char** argv) {
    ProfileFixture profile;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestLockWindow test(profile);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockwindow.moc"

/*
 * Exercises the privacy lock through real widgets: each scenario seeds settings, opens a home
 * screen, clicks, types or draws, then reads back the flags, the stored values and the number of
 * relaunches. StateValue's flags, the settings and the note library's loading state are shared by
 * the whole process, so init() resets them before each test and cleanup() closes the view and
 * lowers the flags again. Settings that decide which lock screen appears must be written before
 * makeView(), because the lock's gate runs when the window first appears. A later launch is played
 * by destroying the view, lowering the flags and building a new view on the same settings. PIN and
 * pattern texts put in m_secrets are sought in the log and settings file after each test.
 */
#include "app/notelibrary.h"
#include "app/relaunch.h"
#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "common/contrast.h"
#include "common/profilefixture.h"
#include "core/settings.h"
#include "locktesthelpers.h"
#include "ui/common/popover.h"
#include "ui/home/homeview.h"
#include "ui/lock/askprivacylockscreen.h"
#include "ui/lock/faceauthenticator.h"
#include "ui/lock/lockpopovers.h"
#include "ui/lock/locksettings.h"
#include "ui/lock/loginpatternscreenmac.h"
#include "ui/lock/patterngeometry.h"
#include "ui/lock/patterngridview.h"
#include "ui/lock/patternsecret.h"
#include "ui/lock/pinfield.h"
#include "ui/lock/pinloginscreenmac.h"
#include "ui/lock/privacylock.h"
#include "ui/lock/protectedsecret.h"
#include "ui/lock/selectlocktypescreen.h"
#include "ui/lock/setpatternscreen.h"
#include "ui/lock/setpinscreen.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace tivra;
using namespace tivra::ui::lock;
using tivra::app::NoteLibrary;
using tivra::app::StateValue;
using Legacy = ProtectedSecret::Legacy;
namespace Key = core::SettingsKey;

// The pattern table has QList<int> columns, and QTest keeps its cells by meta-type, so the type
// has to be known there.
Q_DECLARE_METATYPE(QList<int>)

namespace {

/// The label of `parent` named `name`, or else the one showing the text `name`.
QLabel* findLabel(const QWidget& parent, const QString& name) {
    // The object name wins: a label that only shows this text is tried when no label carries it as
    // a name. Null means neither matched, which callers have to check.
    if (auto* named = parent.findChild<QLabel*>(name))
        return named;
    for (auto* label : parent.findChildren<QLabel*>())
        if (label->text() == name)
            return label;
    return nullptr;
}

core::Settings& settings() {
    return core::Settings::shared();
}

// Replaces the field's content through key events, not setText(), so that the field's own
// filtering of letters and surplus digits takes part. An empty text just leaves the field empty.
void type(PinField* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
}

// True only for a PIN stored in protected form. A stored value that is the bare digits gives false
// even if they equal the PIN, which lets the upgrade test tell the old form from the new one.
bool storedPinIs(const QString& pin) {
    const QString stored = settings().textValue(Key::pinPasswordMac);
    return ProtectedSecret::isProtected(stored) &&
           ProtectedSecret::verify(pin, stored, Legacy::SixDigits).matches;
}

} // namespace

/// The lock's screens and flows in the home screen: the first-run prompt, the chooser, the set-up
/// popovers, the PIN and pattern lock screens, with the log and settings file watched for secrets.
class TestPrivacyLock : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunPromptOnlyOnANewInstallation();
    void firstRunPromptWaitsForTheFirstLoad();
    void skipForNowRelaunchesAndStoresNothing();
    void setUpNowOpensTheChooser();
    void chooserFollowsItsFlagWhoeverSetsIt();
    void chooserChoices_data();
    void chooserChoices();
    void systemChoiceStoresAndRelaunches();

    void pinSetupLabelsStandAboveTheirFields();
    void pinFirstSetupMessages();
    void pinFirstSetupStoresAndRelaunches();
    void pinChangeFlow_data();
    void pinChangeFlow();
    void pinLockScreen_data();
    void pinLockScreen();
    void pinLockScreenWithoutStoredPin();
    void changePasscodeOpensTheChangeFlow();

    void patternSetupSteps_data();
    void patternSetupSteps();
    void patternSetupSavesAndOpensPinSetup();
    void patternDrawingUsesEachDotOnce();
    void patternLockScreen_data();
    void patternLockScreen();
    void usePinInstead_data();
    void usePinInstead();
    void patternKeptAfterTheScreenChanges_data();
    void patternKeptAfterTheScreenChanges();
    void oldPatternUnlocksOnceAndIsStoredAsDots_data();
    void oldPatternUnlocksOnceAndIsStoredAsDots();

    void setupMessagesAreReadable_data();
    void setupMessagesAreReadable();
    void keyboardUse();
    void textsFollowTheAppearance();
    void everyScreenFollowsTheAppearance_data();
    void everyScreenFollowsTheAppearance();
    void firstRunPromptIsReadable_data();
    void firstRunPromptIsReadable();

private:
    // Null when the window is not exposed in time; otherwise the gate has already had its first
    // run.
    std::unique_ptr<ui::home::HomeView> makeView();
    LockPopovers* popovers() const { return m_view->findChild<LockPopovers*>(); }
    SetPinScreen* pinSetup() const;
    SetPatternScreen* patternSetup() const;
    // Gives the layer whether or not it is showing, so tests must check isVisible() themselves.
    // m_view has to be set.
    PinLoginScreenMac* pinLock() const { return qobject_cast<PinLoginScreenMac*>(m_view->pinLockLayer()); }
    LoginPatternScreenMac* patternLock() const {
        return qobject_cast<LoginPatternScreenMac*>(m_view->patternLockLayer());
    }

    // Declared ahead of m_view, so it is destroyed after it: the profile's files outlast the view
    // that uses them.
    ProfileFixture m_profile;
    // Stays empty. It is the one directory searched for PAM services, so system authentication
    // finds none and the chooser offers no system button.
    QTemporaryDir m_noPamServices;
    // Raised by the relaunch handler from initTestCase() in place of a real restart, and set back
    // to zero before each test.
    int m_relaunches = 0;
    // A value belongs here only if it should be absent from both files when the test ends.
    QStringList m_secrets; ///< every PIN and pattern text a test used
    // The home screen under test. Resetting it stands for the program ending.
    std::unique_ptr<ui::home::HomeView> m_view;
};

// Runs once before all tests, and init() does not repeat it, so the handlers stay in force
// throughout. The relaunch handler only counts; without it a confirmed PIN would try to restart
// the test program.
void TestPrivacyLock::initTestCase() {
    app::setApplicationExitHandlers([this] { ++m_relaunches; }, [] {});
    // System authentication is tested with its own PAM set-up; here it is never available.
    FaceAuthenticator::shared().setServiceDirectories({m_noPamServices.path()});
}

// The old view goes first, so that no living window reacts while the flags and settings beneath it
// are reset.
void TestPrivacyLock::init() {
    m_view.reset();
    m_relaunches = 0;
    m_secrets.clear();
    locktest::lowerLockFlags();
    // The first-run prompt waits while notes are loading, so a test that stopped half-way with
    // this raised would hold the prompt back in the next ones.
    NoteLibrary::shared().setIsLoading(false);
    settings().removeAll();
    // Keeps the first-run prompt out of the tests that are not about it. Those that want it call
    // removeAll() again, which drops this key too.
    settings().setValue(Key::privacyPromptShown, true);
}

// Runs after failed tests as well, so a view or raised flag does not leak into the next one. The
// secrets are sought last, once the view is gone.
void TestPrivacyLock::cleanup() {
    m_view.reset();
    locktest::lowerLockFlags();
    // Popovers close on a later turn of the event loop, and an open popup would take the next
    // test's mouse and key input, hence the wait.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Neither the log nor the settings file ever holds a PIN or a pattern text.
    for (const QString& name : {QStringLiteral("tivra-note.log"), QStringLiteral("settings.ini")}) {
        // The search is for substrings of the raw file. A test that stores a readable PIN itself
        // must therefore leave that PIN out of m_secrets until it has been replaced.
        const QByteArray text = locktest::fileText(m_profile.file(name));
        for (const QString& secret : std::as_const(m_secrets))
            QVERIFY2(!text.contains(secret.toUtf8()), qPrintable(name + QStringLiteral(" holds a secret")));
    }
}

// Builds the window as a launch would, reading the settings as they stand now. The steps are
// ordered: install, show, activate, wait, then one round of events.
std::unique_ptr<ui::home::HomeView> TestPrivacyLock::makeView() {
    auto view = std::make_unique<ui::home::HomeView>();
    // Installed before show(), since the gate acts on the window's first appearance.
    PrivacyLock::install(*view);
    // The smallest allowed window is the hardest case for popovers that must fit inside it.
    view->resize(view->minimumSize());
    view->show();
    // Without an active window the PIN field could not report focus, which the keyboard tests wait
    // for.
    QApplication::setActiveWindow(view.get());
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    QCoreApplication::processEvents(); // the gate runs right after the first appearance
    return view;
}

// Null while the popover is missing or hidden, so QTRY_VERIFY(pinSetup()) waits until it is really
// open. Call it again after a close rather than keeping the pointer.
SetPinScreen* TestPrivacyLock::pinSetup() const {
    ui::home::Popover* popover = popovers()->pinSetup();
    return popover && popover->isVisible() ? popover->findChild<SetPinScreen*>() : nullptr;
}

// Follows the same rule as pinSetup(): null until the popover is on show.
SetPatternScreen* TestPrivacyLock::patternSetup() const {
    ui::home::Popover* popover = popovers()->patternSetup();
    return popover && popover->isVisible() ? popover->findChild<SetPatternScreen*>() : nullptr;
}

// Goes through three launches: an empty profile, the same profile again, and a profile that has
// lock settings but no record of the prompt.
void TestPrivacyLock::firstRunPromptOnlyOnANewInstallation() {
    settings().removeAll();
    m_view = makeView();
    QTRY_VERIFY(StateValue::shared().askForPrivacy());
    QVERIFY(m_view->privacyLayer()->isVisible());
    QVERIFY(qobject_cast<AskPrivacyLockScreen*>(m_view->privacyLayer()));
    QVERIFY(m_view->isToolbarReduced());
    QVERIFY(m_view->isMainRowBlurred());
    // The record is written when the prompt is shown, not when it is answered, so closing the
    // window without a choice still counts as having been asked.
    QVERIFY(settings().contains(Key::privacyPromptShown));

    // The next window on the same profile is not asked again.
    m_view.reset();
    // The flags outlive the view because they belong to the process; left raised, askForPrivacy
    // would still be true from the first launch.
    locktest::lowerLockFlags();
    m_view = makeView();
    // A fixed wait, because something that must not happen cannot be polled for: QTRY_VERIFY would
    // pass at once, before a late prompt could appear.
    QTest::qWait(50);
    QVERIFY(!StateValue::shared().askForPrivacy());

    // Nor is a profile an earlier version already configured.
    settings().removeAll();
    // removeAll() has also dropped privacyPromptShown, so these older keys alone must keep the
    // prompt away, even with the lock switched off.
    settings().setValue(Key::isLockOn, false);
    settings().setValue(Key::pinMac, true);
    m_view.reset();
    m_view = makeView();
    QTest::qWait(50);
    QVERIFY(!StateValue::shared().askForPrivacy());
}

void TestPrivacyLock::firstRunPromptWaitsForTheFirstLoad() {
    settings().removeAll();
    // Raised before the view exists, so the gate meets a library that is still loading on its
    // first run.
    NoteLibrary::shared().setIsLoading(true);
    m_view = makeView();
    QTest::qWait(50);
    QVERIFY(!StateValue::shared().askForPrivacy());
    // Ending the load raises the prompt within this very call, which is why the next check does
    // not wait.
    NoteLibrary::shared().setIsLoading(false);
    QVERIFY(StateValue::shared().askForPrivacy());
}

// Skipping relaunches during the click itself, so the count is compared without a wait.
// privacyPromptShown is not among the keys checked, as showing the prompt already stores it.
void TestPrivacyLock::skipForNowRelaunchesAndStoresNothing() {
    settings().removeAll();
    m_view = makeView();
    QTRY_VERIFY(StateValue::shared().askForPrivacy());
    auto* prompt = qobject_cast<AskPrivacyLockScreen*>(m_view->privacyLayer());
    QCOMPARE(prompt->skipButton()->text(), QStringLiteral("Skip for now"));
    prompt->skipButton()->click();
    QCOMPARE(m_relaunches, 1);
    for (const QString& key : {Key::isLockOn, Key::defaultMac, Key::pinMac, Key::patternMac,
                               Key::pinPasswordMac, Key::patternIDMac})
        QVERIFY(!settings().contains(key));
}

void TestPrivacyLock::setUpNowOpensTheChooser() {
    settings().removeAll();
    m_view = makeView();
    QTRY_VERIFY(StateValue::shared().askForPrivacy());
    qobject_cast<AskPrivacyLockScreen*>(m_view->privacyLayer())->setUpButton()->click();
    // The click swaps the two flags at once; the chooser's window follows a little later and has
    // to be waited for.
    QVERIFY(!StateValue::shared().askForPrivacy());
    QVERIFY(StateValue::shared().lockTypePopover());
    QTRY_VERIFY(popovers()->chooser() && popovers()->chooser()->isVisible());
    auto* chooser = popovers()->chooser()->findChild<SelectLockTypeScreen*>();
    QVERIFY(chooser);
    QVERIFY(!chooser->systemButton()); // the system cannot authenticate in this test
    QCOMPARE(chooser->patternButton()->text(), QStringLiteral("Login via a Pattern"));
    QCOMPARE(chooser->pinButton()->text(), QStringLiteral("Login via a 6-digit"));
    QVERIFY(!m_view->privacyLayer()->isVisible());
}

// Tests the binding in both directions: raising or lowering the flag opens or closes the chooser,
// and closing the chooser by hand lowers the flag.
void TestPrivacyLock::chooserFollowsItsFlagWhoeverSetsIt() {
    m_view = makeView();
    StateValue& state = StateValue::shared();
    // As the settings panel's "Edit Screen Lock" does.
    state.setLockTypePopover(true);
    QTRY_VERIFY(popovers()->chooser() && popovers()->chooser()->isVisible());
    // 0.9 of the screen's width by 0.8 of its height, but never larger than the window, and
    // inside it.
    const QSize screen = app::ScreenMetrics::visibleSize();
    // The window's rectangle in screen coordinates, because the popover is a window of its own and
    // reports its geometry that way.
    const QRect window(m_view->window()->mapToGlobal(QPoint(0, 0)), m_view->window()->size());
    // Each dimension is limited on its own. On a screen of 1000 by 700 the wish is 900 by 560; a
    // window of 800 by 600 would cut that to 800 by 560.
    QCOMPARE(popovers()->chooser()->size(),
             QSize(qRound(screen.width() * 0.9), qRound(screen.height() * 0.8)).boundedTo(window.size()));
    QVERIFY(window.contains(popovers()->chooser()->geometry()));
    state.setLockTypePopover(false);
    QTRY_VERIFY(!popovers()->chooser());

    // Dismissing it (Escape, or a click outside) lowers the flag and stores nothing.
    state.setLockTypePopover(true);
    QTRY_VERIFY(popovers()->chooser() && popovers()->chooser()->isVisible());
    QTest::keyClick(popovers()->chooser(), Qt::Key_Escape);
    // If the flag stayed up after a dismissal, raising it again would be no change and the chooser
    // could not be reopened through it.
    QTRY_VERIFY(!state.lockTypePopover());
    QVERIFY(!settings().contains(Key::isLockOn));
}

void TestPrivacyLock::chooserChoices_data() {
    QTest::addColumn<QString>("choice");
    QTest::newRow("PIN") << "pin";
    QTest::newRow("pattern") << "pattern";
}

// Starts with a pattern type stored and the system lock's flag raised, so that what each choice
// clears and what it leaves can be told apart.
void TestPrivacyLock::chooserChoices() {
    QFETCH(QString, choice);
    settings().setValue(Key::patternMac, true); // a former pattern lock
    m_view = makeView();
    StateValue& state = StateValue::shared();
    state.setDefaultLockScreenShow(true);
    state.setLockTypePopover(true);
    QTRY_VERIFY(popovers()->chooser());
    auto* chooser = popovers()->chooser()->findChild<SelectLockTypeScreen*>();
    (choice == QLatin1String("pin") ? chooser->pinButton() : chooser->patternButton())->click();

    // The flags change within the click; only the popovers, checked further down, need time.
    QVERIFY(!state.lockTypePopover());
    QVERIFY(!state.defaultLockScreenShow());
    QCOMPARE(state.setPinScreenPopover(), choice == QLatin1String("pin"));
    QCOMPARE(state.setPatternScreenPopover(), choice == QLatin1String("pattern"));
    // The PIN choice drops the pattern type before a PIN is entered; the pattern choice stores nothing.
    QCOMPARE(settings().boolValue(Key::patternMac), choice == QLatin1String("pattern"));
    // Choosing a type does not switch the lock on. That happens when a PIN or pattern has been
    // confirmed, so backing out here leaves the lock off.
    QVERIFY(!settings().contains(Key::isLockOn));
    QTRY_VERIFY(choice == QLatin1String("pin") ? pinSetup() != nullptr : patternSetup() != nullptr);
    QTRY_VERIFY(!popovers()->chooser());
    QCOMPARE(m_relaunches, 0);
}

// Works on flags and settings alone, with no view open: init() has destroyed the last one.
void TestPrivacyLock::systemChoiceStoresAndRelaunches() {
    StateValue& state = StateValue::shared();
    // Raised on purpose, to see that the choice lowers it in favour of the system lock's flag.
    state.setLoginPinScreenShow(true);
    state.setLockTypePopover(true);
    SelectLockTypeScreen::chooseSystemAuthentication();
    QVERIFY(!state.loginPinScreenShow());
    QVERIFY(state.defaultLockScreenShow());
    QVERIFY(!state.lockTypePopover());
    QCOMPARE(settings().boolValue(Key::isLockOn), true);
    QCOMPARE(settings().boolValue(Key::defaultMac), true);
    QCOMPARE(settings().boolValue(Key::pinMac), false);
    QCOMPARE(settings().boolValue(Key::patternMac), false);
    QCOMPARE(m_relaunches, 0); // on the next turn of the main queue
    // The relaunch is queued behind the settings and flag changes, so it comes only after they are
    // in place.
    QTRY_COMPARE(m_relaunches, 1);
}

void TestPrivacyLock::pinSetupLabelsStandAboveTheirFields() {
    // A stored PIN makes this the change flow, the one with a third field for the current PIN.
    settings().setValue(Key::pinPasswordMac, ProtectedSecret::protect(QStringLiteral("112233")));
    m_view = makeView();
    StateValue::shared().setSetPinScreenPopover(true);
    QTRY_VERIFY(pinSetup());
    SetPinScreen* screen = pinSetup();
    // One above the top edge, so a first label at y = 0 still passes the "below the previous
    // field" check.
    int previousBottom = -1;
    for (PinField* field : {screen->currentField(), screen->passwordField(), screen->confirmField()}) {
        QVERIFY(field);
        QLabel* label = nullptr;
        // Finds the label by its buddy link rather than its text, which also proves that the link
        // a mnemonic or screen reader depends on is there.
        for (QLabel* candidate : screen->findChildren<QLabel*>())
            if (candidate->buddy() == field)
                label = candidate;
        QVERIFY(label);
        QCOMPARE(label->text(), field->accessibleName());
        // Both positions are taken relative to the screen, as label and field may sit in different
        // parent widgets and their own y values could not be compared.
        const QPoint labelAt = label->mapTo(screen, QPoint());
        const QPoint fieldAt = field->mapTo(screen, QPoint());
        // The label's lower edge may touch the field's upper edge but not overlap it.
        QVERIFY(labelAt.y() + label->height() <= fieldAt.y());
        QVERIFY(labelAt.y() > previousBottom);
        // Carried to the next round: each label must start below the field before it, which fixes
        // the order current, new, confirmation.
        previousBottom = fieldAt.y() + field->height();
        QCOMPARE(field->echoMode(), QLineEdit::Password);
    }
    QCOMPARE(screen->currentField()->accessibleName(), QStringLiteral("Current 6-digit PIN"));
    QCOMPARE(screen->passwordField()->accessibleName(), QStringLiteral("Enter 6-digit PIN"));
    QCOMPARE(screen->confirmField()->accessibleName(), QStringLiteral("Confirm 6-digit PIN"));
}

// With no PIN stored, the set-up has no field for a current one. One screen is taken through a
// short entry, an unequal confirmation and its correction, without storing anything.
void TestPrivacyLock::pinFirstSetupMessages() {
    m_view = makeView();
    StateValue::shared().setSetPinScreenPopover(true);
    QTRY_VERIFY(pinSetup());
    SetPinScreen* screen = pinSetup();
    QVERIFY(!screen->currentField());
    // Refused entries count as secrets too: neither the accepted-looking PIN nor the mistyped one
    // may reach the log.
    m_secrets << QStringLiteral("135790") << QStringLiteral("135791");

    // Typing letters leaves the digits; more than six are cut.
    type(screen->passwordField(), QStringLiteral("1a3b5"));
    // Of 1a3b5 the digits 1, 3 and 5 remain: three, so confirming must complain about the length.
    QCOMPARE(screen->passwordField()->text(), QStringLiteral("135"));
    screen->confirm();
    QVERIFY(screen->lengthMessage()->isVisible());
    QCOMPARE(screen->lengthMessage()->text(), QStringLiteral("PIN must be 6-digit"));
    QVERIFY(!screen->changeRefusedMessage()->isVisible());

    type(screen->passwordField(), QStringLiteral("1357901234"));
    // Ten digits were typed and the first six kept, so surplus input cannot change a PIN that is
    // already complete.
    QCOMPARE(screen->passwordField()->text(), QStringLiteral("135790"));
    // Differs from 135790 in the last digit alone, so a comparison that stopped early would be
    // caught.
    type(screen->confirmField(), QStringLiteral("135791"));
    screen->confirm();
    QVERIFY(screen->mismatchMessage()->isVisible());
    QCOMPARE(screen->mismatchMessage()->text(), QStringLiteral("Confirm password should be same"));
    QVERIFY(!screen->lengthMessage()->isVisible());
    // Both fields keep their text after a refusal.
    QCOMPARE(screen->passwordField()->text(), QStringLiteral("135790"));
    QCOMPARE(screen->confirmField()->text(), QStringLiteral("135791"));

    // Making the confirmation equal hides the message before Confirm is pressed again.
    screen->confirmField()->backspace();
    QVERIFY(!screen->mismatchMessage()->isVisible()); // five digits: not shown
    QTest::keyClicks(screen->confirmField(), QStringLiteral("0"));
    QVERIFY(!screen->mismatchMessage()->isVisible());
    QCOMPARE(m_relaunches, 0);
    QVERIFY(!settings().contains(Key::pinPasswordMac));
}

// Begins with a pattern lock and the system lock both stored. Confirming a first PIN must switch
// off the system lock but keep the pattern, for which the PIN is the fallback.
void TestPrivacyLock::pinFirstSetupStoresAndRelaunches() {
    settings().setValue(Key::patternMac, true);
    settings().setValue(Key::defaultMac, true);
    m_view = makeView();
    StateValue::shared().setSetPinScreenPopover(true);
    QTRY_VERIFY(pinSetup());
    SetPinScreen* screen = pinSetup();
    m_secrets << QStringLiteral("246813");
    type(screen->passwordField(), QStringLiteral("246813"));
    type(screen->confirmField(), QStringLiteral("246813"));
    QTest::keyClick(screen->confirmField(), Qt::Key_Return); // Return presses Confirm
    // Everything below is read after the relaunch was asked for, so it is what the next launch
    // would find.
    QTRY_COMPARE(m_relaunches, 1);
    QVERIFY(settings().boolValue(Key::isLockOn));
    QVERIFY(settings().boolValue(Key::pinMac));
    QVERIFY(!settings().boolValue(Key::defaultMac));
    QVERIFY(settings().boolValue(Key::patternMac)); // a pattern lock keeps its pattern
    QVERIFY(storedPinIs(QStringLiteral("246813")));
}

// QTest runs this before init() clears the settings for each row, so the stored PIN travels in a
// column and the test writes it itself.
void TestPrivacyLock::pinChangeFlow_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("accepted");
    // Protected once and shared by three rows, which can then differ only in what the user types.
    const QString protectedPin = ProtectedSecret::protect(QStringLiteral("111222"));
    QTest::newRow("all right") << protectedPin << "111222"
                               << "333444" << true;
    QTest::newRow("wrong current PIN") << protectedPin << "111223"
                                       << "333444" << false;
    QTest::newRow("different confirmation") << protectedPin << "111222"
                                            << "333445" << false;
    // A PIN stored as bare digits, the older form, must be accepted as the current one as well.
    QTest::newRow("readable stored PIN, all right") << "111222"
                                                    << "111222"
                                                    << "333444" << true;
    // The stored digits must stay as they are after a refusal: only a successful change replaces
    // them.
    QTest::newRow("readable stored PIN, wrong current") << "111222"
                                                        << "999999"
                                                        << "333444" << false;
}

// Changes a PIN from 111222 to 333444, or has the change refused. Unlike a first PIN, an accepted
// change closes the popover and does not relaunch.
void TestPrivacyLock::pinChangeFlow() {
    QFETCH(QString, stored);
    QFETCH(QString, current);
    QFETCH(QString, confirmation);
    QFETCH(bool, accepted);
    // Only the new PINs are listed. 111222 is written readable by two of the rows, so the search
    // in cleanup() would find it there rightly.
    m_secrets << QStringLiteral("333444") << QStringLiteral("333445");
    settings().setValue(Key::pinPasswordMac, stored);
    settings().setValue(Key::patternMac, true);
    m_view = makeView();
    StateValue::shared().setSetPinScreenPopover(true);
    QTRY_VERIFY(pinSetup());
    // An accepted change closes the popover, which deletes the screen on a later turn of the queue.
    const QPointer<SetPinScreen> screen = pinSetup();
    QVERIFY(screen->currentField());
    type(screen->currentField(), current);
    type(screen->passwordField(), QStringLiteral("333444"));
    type(screen->confirmField(), confirmation);
    screen->confirm();
    // The current PIN is checked in the background, so this waits for the end of it. The null test
    // stands first because success may already have deleted the screen, and isBusy() would then be
    // called on nothing.
    QTRY_VERIFY(!screen || !screen->isBusy() || !StateValue::shared().setPinScreenPopover());
    if (accepted) {
        QTRY_VERIFY(!StateValue::shared().setPinScreenPopover());
        QTRY_VERIFY(!popovers()->pinSetup());
        QTRY_VERIFY(!screen);
        QVERIFY(storedPinIs(QStringLiteral("333444")));
        // Changing the fallback PIN must not turn a pattern lock into a PIN lock.
        QVERIFY(settings().boolValue(Key::patternMac));
        QCOMPARE(m_relaunches, 0);
    } else {
        QTRY_VERIFY(screen->changeRefusedMessage()->isVisible());
        QCOMPARE(screen->changeRefusedMessage()->text(),
                 QStringLiteral("Your current password is incorrect or Confirm password is not same."));
        QVERIFY(!screen->lengthMessage()->isVisible());
        // Compared as stored text, so a refusal may not even rewrite the same PIN in another form.
        QCOMPARE(settings().textValue(Key::pinPasswordMac), stored);
        QVERIFY(StateValue::shared().setPinScreenPopover());
    }
}

void TestPrivacyLock::pinLockScreen_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("opens");
    // Whether the stored value should end in protected form although it began as bare digits. That
    // takes a right entry; a wrong one leaves the digits alone.
    QTest::addColumn<bool>("upgraded");
    const QString protectedPin = ProtectedSecret::protect(QStringLiteral("864209"));
    QTest::newRow("right PIN") << protectedPin << "864209" << true << false;
    QTest::newRow("wrong PIN") << protectedPin << "864208" << false << false;
    QTest::newRow("empty entry") << protectedPin << "" << false << false;
    // The first five digits of the right PIN: a matching beginning must not open the lock.
    QTest::newRow("incomplete entry") << protectedPin << "86420" << false << false;
    QTest::newRow("readable stored PIN, right") << "864209"
                                                << "864209" << true << true;
    QTest::newRow("readable stored PIN, wrong") << "864209"
                                                << "000000" << false << false;
}

// Opens or refuses the lock for one stored PIN and one entry, then checks whether the stored value
// was converted or left untouched.
void TestPrivacyLock::pinLockScreen() {
    QFETCH(QString, stored);
    QFETCH(QString, entry);
    QFETCH(bool, opens);
    QFETCH(bool, upgraded);
    // With a readable stored PIN the entry may be in the settings file already, so it is not a
    // secret yet. An empty entry is left out because every text contains the empty string, which
    // would fail cleanup().
    if (ProtectedSecret::isProtected(stored) && !entry.isEmpty())
        m_secrets << entry;
    settings().setValue(Key::isLockOn, true);
    settings().setValue(Key::pinMac, true);
    settings().setValue(Key::pinPasswordMac, stored);
    m_view = makeView();
    QTRY_VERIFY(m_view->pinLockLayer()->isVisible());
    QVERIFY(m_view->isLockScreenPresent());
    // The notes are disabled as well as covered, so keys and clicks cannot reach them behind the
    // lock.
    QVERIFY(!m_view->mainRow()->isEnabled());
    PinLoginScreenMac* screen = pinLock();
    QVERIFY(!screen->invalidMessage()->isVisible());
    type(screen->pinField(), entry);
    screen->logInButton()->click();
    if (opens) {
        // The check takes time, so the flag is polled; once it is down, the layer, the notes and
        // the toolbar must already have followed.
        QTRY_VERIFY(!StateValue::shared().loginPinScreenShow());
        QVERIFY(!m_view->pinLockLayer()->isVisible());
        QVERIFY(m_view->mainRow()->isEnabled());
        QVERIFY(!m_view->isToolbarReduced());
    } else {
        QTRY_VERIFY(screen->invalidMessage()->isVisible());
        QCOMPARE(screen->invalidMessage()->text(), QStringLiteral("Please enter the correct key"));
        QVERIFY(StateValue::shared().loginPinScreenShow());
        // The message stays while the user types again.
        QTest::keyClicks(screen->pinField(), QStringLiteral("1"));
        QVERIFY(screen->invalidMessage()->isVisible());
    }
    if (upgraded) {
        // Waited for separately, because the lock may open before the newly protected value has
        // been stored.
        QTRY_VERIFY(storedPinIs(entry));
        m_secrets << entry; // no longer readable anywhere
    } else {
        // Holds for right and wrong entries alike: a value that is already protected is not
        // written again by an unlock.
        QCOMPARE(settings().textValue(Key::pinPasswordMac), stored);
    }
}

void TestPrivacyLock::pinLockScreenWithoutStoredPin() {
    // A pattern lock whose fallback PIN was never saved, after three wrong patterns.
    settings().setValue(Key::isLockOn, true);
    settings().setValue(Key::patternMac, true);
    m_view = makeView();
    // Lowering the flag by hand has the same effect as failing the pattern three times: the PIN
    // screen, already raised beneath, comes into view.
    StateValue::shared().setLoginPatternScreenShow(false);
    PinLoginScreenMac* screen = pinLock();
    QTRY_VERIFY(screen->isVisible());
    QVERIFY(screen->noPinMessage()->isVisible());
    QVERIFY(!screen->changePasscodeButton()->isVisible()); // no first PIN from a lock screen
    type(screen->pinField(), QStringLiteral("000000"));
    screen->logIn();
    // With nothing stored, no entry can match: the screen refuses during the call and stays up.
    QVERIFY(screen->invalidMessage()->isVisible());
    QVERIFY(StateValue::shared().loginPinScreenShow());
}

// The change flow opens over the lock and must not lift it: the lock screen is still present at
// the end, and the current PIN is asked for.
void TestPrivacyLock::changePasscodeOpensTheChangeFlow() {
    settings().setValue(Key::isLockOn, true);
    settings().setValue(Key::pinMac, true);
    settings().setValue(Key::pinPasswordMac, ProtectedSecret::protect(QStringLiteral("121212")));
    m_view = makeView();
    QTRY_VERIFY(pinLock()->isVisible());
    QCOMPARE(pinLock()->changePasscodeButton()->text(), QStringLiteral("Change Passcode"));
    pinLock()->changePasscodeButton()->click();
    QVERIFY(StateValue::shared().setPinScreenPopover());
    QTRY_VERIFY(pinSetup());
    QVERIFY(pinSetup()->currentField()); // the change flow asks for the current PIN
    QVERIFY(m_view->isLockScreenPresent());
}

void TestPrivacyLock::patternSetupSteps_data() {
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("second"); // empty: the step is never reached
    QTest::addColumn<QString>("message");   // after the last "Confirm"; empty: none
    QTest::addColumn<bool>("saved");
    QTest::newRow("one dot") << QList<int>{0} << QList<int>{} << "Please enter a valid pattern." << false;
    // Three is the largest count refused and the next row has four, so the two rows enclose the
    // limit.
    QTest::newRow("three dots") << QList<int>{0, 1, 2} << QList<int>{} << "Please enter a valid pattern."
                                << false;
    QTest::newRow("four dots, then other dots")
        << QList<int>{0, 1, 2, 5} << QList<int>{0, 1, 2, 4} << "The patterns don't match" << false;
    // The same four dots in the opposite order: the order of the dots is part of the pattern, not
    // just which ones were hit.
    QTest::newRow("four dots, then the same in reverse")
        << QList<int>{0, 1, 2, 5} << QList<int>{5, 2, 1, 0} << "The patterns don't match" << false;
    QTest::newRow("four dots twice") << QList<int>{0, 3, 6, 7} << QList<int>{0, 3, 6, 7} << "" << true;
}

// Takes one row through both steps. An empty second drawing means the first is refused; otherwise
// the repeat is refused or saved, and every row that saves nothing ends with Cancel.
void TestPrivacyLock::patternSetupSteps() {
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(QString, message);
    QFETCH(bool, saved);
    m_view = makeView();
    StateValue& state = StateValue::shared();
    state.setSetPatternScreenPopover(true);
    QTRY_VERIFY(patternSetup());
    SetPatternScreen* screen = patternSetup();
    PatternGridView* grid = screen->grid();
    const double side = grid->side(); // the grid goes with the set-up once the pattern is saved
    // The grid is a third of the screen's height, rounded up to whole pixels: a height of 700
    // gives 233.33, so 234.
    QCOMPARE(grid->width(), qCeil(app::ScreenMetrics::height() / 3.0));
    QCOMPARE(screen->step(), SetPatternScreen::Step::Draw);
    QCOMPARE(screen->instruction()->text(), QStringLiteral("Connect at least 4 dots."));
    for (const QList<int>& drawing : {first, second})
        if (!drawing.isEmpty())
            m_secrets << PatternGeometry::patternText(drawing, grid->side());

    locktest::drag(grid, locktest::dots(grid, first));
    QCOMPARE(grid->selectedDots(), first);
    screen->confirm();
    if (second.isEmpty()) {
        QVERIFY(screen->invalidMessage()->isVisible());
        QCOMPARE(screen->invalidMessage()->text(), message);
        // A refusal in the first step keeps the drawing visible, while a failed repeat further
        // down empties the grid.
        QCOMPARE(grid->selectedDots(), first); // the dots stay
        QCOMPARE(screen->step(), SetPatternScreen::Step::Draw);
    } else {
        // The first drawing is taken; the same pattern is asked for again, on an empty grid.
        QVERIFY(!screen->invalidMessage()->isVisible());
        QCOMPARE(screen->step(), SetPatternScreen::Step::Repeat);
        QCOMPARE(screen->instruction()->text(), QStringLiteral("Draw the same pattern again"));
        QVERIFY(grid->selectedDots().isEmpty());
        locktest::drag(grid, locktest::dots(grid, second));
        screen->confirmButton()->click();
        if (!saved) {
            // The confirmation starts over: still the second step, on an empty grid.
            QVERIFY(screen->invalidMessage()->isVisible());
            QCOMPARE(screen->invalidMessage()->text(), message);
            // The first pattern is still remembered after a failed repeat, so the user need not
            // begin again.
            QCOMPARE(screen->step(), SetPatternScreen::Step::Repeat);
            QVERIFY(grid->selectedDots().isEmpty());
            // Drawing again hides the message; the first pattern still confirms.
            locktest::drag(grid, locktest::dots(grid, first));
            QVERIFY(!screen->invalidMessage()->isVisible());
            QCOMPARE(grid->selectedDots(), first);
            // Cancel in the second step goes back to the first and forgets the drawing already
            // taken.
            screen->cancelButton()->click();
            QCOMPARE(screen->step(), SetPatternScreen::Step::Draw);
            QCOMPARE(screen->instruction()->text(), QStringLiteral("Connect at least 4 dots."));
        }
    }
    // Saving closes this popover and opens the PIN set-up, so only the side noted earlier is used
    // from here on.
    if (saved) {
        QTRY_VERIFY(state.setPinScreenPopover());
        QVERIFY(!state.setPatternScreenPopover());
        QVERIFY(state.loginPatternScreenShow());
        QVERIFY(state.loginPinScreenShow());
        const QString stored = settings().textValue(Key::patternIDMac);
        QVERIFY(PatternSecret::isCurrent(stored));
        QVERIFY(PatternSecret::verify(first, side, stored).matches);
        QTRY_VERIFY(pinSetup());
        // The Cancel checks below need the set-up screen, which goes away with its popover once a
        // pattern is saved.
        return;
    }
    // Cancel empties the grid and hides the message; the popover stays and nothing is stored.
    screen->cancelButton()->click();
    QVERIFY(grid->selectedDots().isEmpty());
    QVERIFY(!screen->invalidMessage()->isVisible());
    QVERIFY(state.setPatternScreenPopover());
    QVERIFY(!settings().contains(Key::patternIDMac));
}

// Starts from a PIN lock with the system lock's key set too, to see that saving a pattern makes it
// the one lock type, even before the fallback PIN is entered.
void TestPrivacyLock::patternSetupSavesAndOpensPinSetup() {
    settings().setValue(Key::pinMac, true);
    settings().setValue(Key::defaultMac, true);
    m_view = makeView();
    StateValue& state = StateValue::shared();
    state.setSetPatternScreenPopover(true);
    QTRY_VERIFY(patternSetup());
    SetPatternScreen* screen = patternSetup();
    const QList<int> path{0, 1, 2, 5, 8, 7};
    const double side = screen->grid()->side(); // the grid goes with the set-up once it is saved
    m_secrets << PatternGeometry::patternText(path, side);
    // The first round answers the drawing step and the second the repeat, so the same path has to
    // be drawn both times.
    for (int drawing = 0; drawing < 2; ++drawing) {
        locktest::drag(screen->grid(), locktest::dots(screen->grid(), path));
        screen->confirmButton()->click();
    }

    QTRY_VERIFY(state.setPinScreenPopover());
    QVERIFY(!state.setPatternScreenPopover());
    // Both flags are raised although no lock screen shows: the PIN screen is to lie ready beneath
    // the pattern screen.
    QVERIFY(state.loginPatternScreenShow());
    QVERIFY(state.loginPinScreenShow());
    // The lock was off at launch: the lock screens wait for the next launch.
    QVERIFY(!m_view->isLockScreenPresent());
    QVERIFY(settings().boolValue(Key::isLockOn));
    QVERIFY(settings().boolValue(Key::patternMac));
    QVERIFY(!settings().boolValue(Key::pinMac));
    QVERIFY(!settings().boolValue(Key::defaultMac));
    const QString stored = settings().textValue(Key::patternIDMac);
    QVERIFY(PatternSecret::isCurrent(stored));
    QVERIFY(PatternSecret::verify(path, side, stored).matches);
    QTRY_VERIFY(pinSetup());
    QTRY_VERIFY(!popovers()->patternSetup());
}

// Uses a grid on its own, without a home screen, to pin down what a stroke records and when it
// counts as a drag.
void TestPrivacyLock::patternDrawingUsesEachDotOnce() {
    PatternGridView grid(PatternGridView::Style::Setup);
    QSignalSpy changes(&grid, &PatternGridView::dragChanged);
    QSignalSpy ends(&grid, &PatternGridView::dragEnded);
    // Through 0, 1, back over 0, then 4: dot 0 counts once; dots between hits are not filled in.
    locktest::drag(&grid, locktest::dots(&grid, {0, 1, 0, 4, 8}));
    QCOMPARE(grid.selectedDots(), QList<int>({0, 1, 4, 8}));
    // Besides the dots' numbers the grid keeps their centres, not the places where the pointer
    // happened to pass.
    QCOMPARE(grid.selectedPoints(), locktest::dots(&grid, {0, 1, 4, 8}));
    QVERIFY(changes.count() > 0);
    QCOMPARE(ends.count(), 1);

    // A press and release that moves less than 10 points is no drag, and leaves the pattern be.
    const QPointF centre = locktest::dots(&grid, {2}).first();
    locktest::sendMouse(&grid, QEvent::MouseButtonPress, centre);
    // Five points along each axis is about 7.1 in a straight line, short of the 10 that start a
    // drag.
    locktest::sendMouse(&grid, QEvent::MouseMove, centre + QPointF(5, 5));
    locktest::sendMouse(&grid, QEvent::MouseButtonRelease, centre + QPointF(5, 5));
    // Still the one end from the first stroke: a plain click must neither report a finished
    // pattern nor wipe the one drawn.
    QCOMPARE(ends.count(), 1);
    QCOMPARE(grid.selectedDots(), QList<int>({0, 1, 4, 8}));

    // A second stroke starts over instead of adding to the first.
    locktest::drag(&grid, locktest::dots(&grid, {6, 7}));
    QCOMPARE(grid.selectedDots(), QList<int>({6, 7}));
    // Two strokes, two ends; the click in between added none.
    QCOMPARE(ends.count(), 2);
}

void TestPrivacyLock::patternLockScreen_data() {
    QTest::addColumn<int>("rightOnTry"); // 0: never
    QTest::newRow("right at once") << 1;
    QTest::newRow("right on the third try") << 3;
    QTest::newRow("three wrong patterns") << 0;
}

void TestPrivacyLock::patternLockScreen() {
    QFETCH(int, rightOnTry);
    settings().setValue(Key::isLockOn, true);
    settings().setValue(Key::patternMac, true);
    settings().setValue(Key::pinPasswordMac, ProtectedSecret::protect(QStringLiteral("445566")));
    const QList<int> rightDots{6, 3, 0, 4, 8};
    // Protected from the dots' numbers alone, with no grid size, so it can be written before any
    // grid exists.
    settings().setValue(Key::patternIDMac, PatternSecret::protect(rightDots));
    m_view = makeView();
    QTRY_VERIFY(m_view->patternLockLayer()->isVisible());
    QVERIFY(StateValue::shared().loginPinScreenShow()); // ready beneath
    LoginPatternScreenMac* screen = patternLock();
    PatternGridView* grid = screen->grid();
    QCOMPARE(screen->instruction()->text(), QStringLiteral("Draw your pattern"));
    QVERIFY(screen->instruction()->isVisible());
    // Centres as this lock screen's grid has them; the secrets below are the texts made from these
    // points.
    const QList<QPointF> right = locktest::dots(grid, rightDots);
    const QList<QPointF> wrong = locktest::dots(grid, {0, 1, 2});
    m_secrets << PatternGeometry::patternText(right) << PatternGeometry::patternText(wrong);

    for (int attempt = 1; attempt <= 3; ++attempt) {
        const bool isRight = attempt == rightOnTry;
        locktest::drag(grid, isRight ? right : wrong);
        QTRY_VERIFY(!screen->isBusy());
        if (isRight) {
            QTRY_VERIFY(!StateValue::shared().loginPatternScreenShow());
            // The right pattern also takes down the PIN screen waiting beneath, so the user is not
            // asked twice.
            QVERIFY(!StateValue::shared().loginPinScreenShow());
            QVERIFY(!m_view->isLockScreenPresent());
            return;
        }
        if (attempt < 3) {
            QCOMPARE(screen->wrongPatternMessage()->text(), QStringLiteral("Invalid Password"));
            QVERIFY(screen->wrongPatternMessage()->isVisible());
            // A wrong drawing is cleared at once, so the next one starts on an empty grid.
            QVERIFY(grid->selectedPoints().isEmpty());
            // The next drag hides the message as soon as it moves.
            locktest::sendMouse(grid, QEvent::MouseButtonPress, QPointF(5, 5));
            // 15 points along each axis, about 21 in all, is well past the 10 that make a drag, so
            // the grid reports a change before the button is released.
            locktest::sendMouse(grid, QEvent::MouseMove, QPointF(20, 20));
            QVERIFY(screen->wrongPatternMessage()->text().isEmpty());
            QVERIFY(!screen->wrongPatternMessage()->isVisible());
            locktest::sendMouse(grid, QEvent::MouseButtonRelease, QPointF(20, 20));
            QTRY_VERIFY(!screen->isBusy());
            // That empty drag counted too.
            QCOMPARE(screen->attemptCount(), 2 * attempt);
            break;
        }
    }
    if (rightOnTry == 0 || screen->attemptCount() >= 2) {
        // Drag again (wrong): the third wrong pattern leaves the PIN lock screen, without a message.
        if (StateValue::shared().loginPatternScreenShow()) {
            locktest::drag(grid, wrong);
            QTRY_VERIFY(!screen->isBusy());
        }
        QTRY_VERIFY(!StateValue::shared().loginPatternScreenShow());
        QVERIFY(StateValue::shared().loginPinScreenShow());
        QVERIFY(screen->wrongPatternMessage()->text().isEmpty());
        QVERIFY(m_view->pinLockLayer()->isVisible());
        QVERIFY(!m_view->patternLockLayer()->isVisible());
        QVERIFY(!pinLock()->invalidMessage()->isVisible());
    }
}

void TestPrivacyLock::usePinInstead_data() {
    QTest::addColumn<bool>("pinStored");
    QTest::newRow("with a PIN") << true;
    QTest::newRow("without a PIN") << false;
}

// The way over to the PIN is offered only if there is one. Without it the button stays hidden and
// the test ends there.
void TestPrivacyLock::usePinInstead() {
    QFETCH(bool, pinStored);
    settings().setValue(Key::isLockOn, true);
    settings().setValue(Key::patternMac, true);
    settings().setValue(Key::pinMac, pinStored);
    settings().setValue(Key::patternIDMac, PatternSecret::protect({0, 1, 2, 5}));
    if (pinStored)
        settings().setValue(Key::pinPasswordMac, ProtectedSecret::protect(QStringLiteral("314159")));
    m_view = makeView();
    LoginPatternScreenMac* screen = patternLock();
    QTRY_VERIFY(screen->isVisible());
    QCOMPARE(screen->usePinButton()->text(), QStringLiteral("Use PIN instead"));
    QCOMPARE(screen->usePinButton()->isVisible(), pinStored);
    if (!pinStored)
        return;
    QTest::mouseClick(screen->usePinButton(), Qt::LeftButton);
    // The click lowers only the pattern flag. The PIN flag was up all along, so the lock is never
    // open between the two screens.
    QVERIFY(!StateValue::shared().loginPatternScreenShow());
    QVERIFY(StateValue::shared().loginPinScreenShow());
    QTRY_VERIFY(!screen->isVisible());
    QVERIFY(pinLock()->isVisible());
    QVERIFY(m_view->isLockScreenPresent());
    // The PIN screen unlocks as ever.
    QTRY_VERIFY(pinLock()->pinField()->hasFocus());
    type(pinLock()->pinField(), QStringLiteral("314159"));
    pinLock()->logIn();
    QTRY_VERIFY(!StateValue::shared().loginPinScreenShow());
    QVERIFY(!m_view->isLockScreenPresent());
}

void TestPrivacyLock::patternKeptAfterTheScreenChanges_data() {
    QTest::addColumn<double>("laterHeight"); // the screen's visible height at the next launch
    QTest::newRow("a lower screen") << 700.0;
    QTest::newRow("a taller screen, centres with many decimals") << 1000.0;
    // Taken from the current screen when the table is built, so it stands for a small change on
    // whatever display runs the test.
    QTest::newRow("a panel moved: 27 points less") << app::ScreenMetrics::height() - 27.0;
}

// Saves a pattern at one grid size and unlocks at another, which works only if the dots are stored
// and not their positions. No PIN is ever entered, so the pattern alone must open the lock.
void TestPrivacyLock::patternKeptAfterTheScreenChanges() {
    QFETCH(double, laterHeight);
    m_view = makeView();
    StateValue& state = StateValue::shared();
    state.setSetPatternScreenPopover(true);
    QTRY_VERIFY(patternSetup());
    SetPatternScreen* setup = patternSetup();
    const QList<int> path{1, 4, 3, 6, 7};
    const double setupSide = setup->grid()->side();
    m_secrets << PatternGeometry::patternText(path, setupSide);
    for (int drawing = 0; drawing < 2; ++drawing) {
        locktest::drag(setup->grid(), locktest::dots(setup->grid(), path));
        setup->confirm();
    }
    // Saving happens in the background; destroying the view before the key is there could lose the
    // pattern.
    QTRY_VERIFY(settings().contains(Key::patternIDMac));

    // The next launch, on a screen of another height: the grid is drawn at another size.
    m_view.reset();
    locktest::lowerLockFlags();
    m_view = makeView();
    LoginPatternScreenMac* screen = patternLock();
    QTRY_VERIFY(screen->isVisible());
    // Resizing the grid has the effect of another screen without changing the display itself.
    screen->grid()->setSide(PatternGeometry::side(laterHeight));
    // The dots' centres are not where they were at set-up.
    QVERIFY(PatternGeometry::patternText(path, screen->grid()->side()) !=
            PatternGeometry::patternText(path, setupSide));
    // The same path gives another text at this size, so both texts are watched for in the files.
    m_secrets << PatternGeometry::patternText(path, screen->grid()->side());
    locktest::drag(screen->grid(), locktest::dots(screen->grid(), path));
    QTRY_VERIFY(!screen->isBusy());
    QCOMPARE(screen->wrongPatternMessage()->text(), QString());
    QTRY_VERIFY(!state.loginPatternScreenShow());
    QVERIFY(!state.loginPinScreenShow());
    QVERIFY(!m_view->isLockScreenPresent());
}

void TestPrivacyLock::oldPatternUnlocksOnceAndIsStoredAsDots_data() {
    QTest::addColumn<bool>("readable"); // stored readable, or hashed as the previous release did
    QTest::newRow("readable centres") << true;
    QTest::newRow("hashed centres") << false;
}

// A pattern stored in the older form, by its centres, opens the lock once and is then replaced by
// its dots, which work at any grid size.
void TestPrivacyLock::oldPatternUnlocksOnceAndIsStoredAsDots() {
    QFETCH(bool, readable);
    settings().setValue(Key::isLockOn, true);
    settings().setValue(Key::patternMac, true);
    // Opened before the pattern is stored, since the older form is made of centres that only the
    // visible grid can give.
    m_view = makeView();
    LoginPatternScreenMac* screen = patternLock();
    QTRY_VERIFY(screen->isVisible());
    PatternGridView* grid = screen->grid();
    const QList<int> path{2, 4, 6, 7};
    // What the previous release stored: the dots' centres on this screen, as text.
    const QString text = PatternGeometry::patternText(locktest::dots(grid, path));
    // In the readable row this text really is in the settings for a while, so the search in
    // cleanup() also proves that the conversion overwrote it.
    m_secrets << text;
    settings().setValue(Key::patternIDMac, readable ? text : ProtectedSecret::protect(text));
    locktest::drag(grid, locktest::dots(grid, path));
    QTRY_VERIFY(!StateValue::shared().loginPatternScreenShow());
    // Stored again as dots, protected, once the check has passed.
    QTRY_VERIFY(PatternSecret::isCurrent(settings().textValue(Key::patternIDMac)));
    const QString stored = settings().textValue(Key::patternIDMac);
    // Checked at a size unrelated to the grid just used: in the new form the side no longer
    // matters.
    QVERIFY(PatternSecret::verify(path, PatternGeometry::side(640), stored).matches);
    // The old text must stop working as a key, otherwise the conversion would have left two ways
    // in.
    QVERIFY(!ProtectedSecret::verify(text, stored, Legacy::PatternText).matches);

    // The next launch is on a screen of another height: the same dots still open it.
    m_view.reset();
    locktest::lowerLockFlags();
    m_view = makeView();
    screen = patternLock();
    QTRY_VERIFY(screen->isVisible());
    // At 0.8 of the side every centre moves, so the older form could not have matched here.
    screen->grid()->setSide(screen->grid()->side() * 0.8);
    locktest::drag(screen->grid(), locktest::dots(screen->grid(), path));
    QTRY_VERIFY(!StateValue::shared().loginPatternScreenShow());
    QCOMPARE(settings().textValue(Key::patternIDMac), stored); // nothing more to change
}

void TestPrivacyLock::setupMessagesAreReadable_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("mismatch");
    QTest::newRow("too short, light") << false << false;
    QTest::newRow("too short, dark") << true << false;
    QTest::newRow("patterns differ, light") << false << true;
    QTest::newRow("patterns differ, dark") << true << true;
}

// Measures a set-up message as it is drawn, not by its palette, so the real background counts.
void TestPrivacyLock::setupMessagesAreReadable() {
    QFETCH(bool, dark);
    QFETCH(bool, mismatch);
    // Kept to put the appearance back, since the palette belongs to the whole application and
    // would carry over into later tests.
    const QPalette light = QApplication::palette();
    if (dark) {
        QApplication::setPalette(locktest::darkPalette(light));
        QTRY_COMPARE(app::Theme::shared().appearance(), app::Appearance::Dark);
    }
    m_view = makeView();
    StateValue::shared().setSetPatternScreenPopover(true);
    QTRY_VERIFY(patternSetup());
    SetPatternScreen* screen = patternSetup();
    if (mismatch) {
        // Two different patterns of four dots give the mismatch message; the other branch draws
        // two dots, which are too few. The shared confirm() below then brings up the message.
        locktest::drag(screen->grid(), locktest::dots(screen->grid(), {0, 1, 2, 5}));
        screen->confirm();
        locktest::drag(screen->grid(), locktest::dots(screen->grid(), {0, 1, 2, 4}));
    } else {
        locktest::drag(screen->grid(), locktest::dots(screen->grid(), {0, 1}));
    }
    screen->confirm();
    QLabel* message = screen->invalidMessage();
    QVERIFY(message->isVisible());
    // The lightest against the darkest pixel of the message's middle band: text on the panel.
    const QImage image = message->grab().toImage();
    // Luminance runs from 0 to 1, so the first pixel replaces both starting values.
    double lightest = 0, darkest = 1;
    // Only the middle half of the rows counts: for an image 20 high these are rows 5 to 14, which
    // leaves out the edges above and below the text.
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Turns an sRGB channel into linear light, as the WCAG definition of relative
            // luminance asks, before the three are weighted and added.
            auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            const double l = 0.2126 * channel(pixel.redF()) + 0.7152 * channel(pixel.greenF()) +
                             0.0722 * channel(pixel.blueF());
            lightest = std::max(lightest, l);
            darkest = std::min(darkest, l);
        }
    }
    // The WCAG contrast ratio: white on black gives 1.05 / 0.05 = 21, equal colours give 1.
    const double ratio = (lightest + 0.05) / (darkest + 0.05);
    // Put back before the verdict, because a failing QVERIFY2 returns at once and would leave the
    // dark palette to the tests that follow.
    QApplication::setPalette(light);
    QTRY_COMPARE(app::Theme::shared().appearance(), app::Appearance::Light);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio)));
}

void TestPrivacyLock::keyboardUse() {
    settings().setValue(Key::isLockOn, true);
    settings().setValue(Key::pinMac, true);
    settings().setValue(Key::pinPasswordMac, ProtectedSecret::protect(QStringLiteral("909090")));
    m_view = makeView();
    PinLoginScreenMac* screen = pinLock();
    QTRY_VERIFY(screen->pinField()->hasFocus());
    // Tab goes from the field to "Log In" and "Change Passcode", never into the notes behind.
    QWidget* focus = screen->pinField();
    // Six presses are more than the field and its two buttons need, so the way round from the last
    // stop to the first is covered too.
    for (int i = 0; i < 6; ++i) {
        // Sent to whichever widget has the focus now, so each press continues from where the last
        // one led.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY2(!m_view->mainRow()->isAncestorOf(focus), qPrintable(focus->metaObject()->className()));
    }
    screen->pinField()->setFocus();
    QTest::keyClicks(screen->pinField(), QStringLiteral("909090"));
    QTest::keyClick(screen->pinField(), Qt::Key_Return);
    QTRY_VERIFY(!StateValue::shared().loginPinScreenShow());

    // In the set-up popover: Tab moves through the fields to "Confirm"; Escape closes it.
    StateValue::shared().setSetPinScreenPopover(true);
    QTRY_VERIFY(pinSetup());
    SetPinScreen* setup = pinSetup();
    // Focus within the popover's window (the offscreen platform activates no popup itself).
    QWidget* popover = popovers()->pinSetup();
    // A PIN is stored in this test, so the set-up is the change flow and begins at the current
    // PIN.
    QTRY_COMPARE(popover->focusWidget(), setup->currentField());
    QTest::keyClick(setup->currentField(), Qt::Key_Tab);
    QCOMPARE(popover->focusWidget(), setup->passwordField());
    QTest::keyClick(setup->passwordField(), Qt::Key_Tab);
    QCOMPARE(popover->focusWidget(), setup->confirmField());
    QTest::keyClick(setup->confirmField(), Qt::Key_Tab);
    QCOMPARE(popover->focusWidget(), setup->confirmButton());
    // Pressed on the button, not on the popover, to show that Escape closes it from wherever the
    // focus is inside.
    QTest::keyClick(setup->confirmButton(), Qt::Key_Escape);
    QTRY_VERIFY(!StateValue::shared().setPinScreenPopover());
}

void TestPrivacyLock::textsFollowTheAppearance() {
    m_view = makeView();
    StateValue::shared().setSetPinScreenPopover(true);
    QTRY_VERIFY(pinSetup());
    // Looks the title up afresh at each call. If it is not found the colour is invalid and the
    // comparison fails, rather than passing on an old value.
    auto titleColour = [this] {
        for (QLabel* label : pinSetup()->findChildren<QLabel*>())
            if (label->text() == QLatin1String("Set 6-digit PIN"))
                return label->palette().color(QPalette::WindowText);
        return QColor();
    };
    const QPalette light = QApplication::palette();
    QCOMPARE(titleColour(), app::Theme::color(app::ColorAsset::textColorBlack, app::Appearance::Light));

    QApplication::setPalette(locktest::darkPalette(light));
    QTRY_COMPARE(app::Theme::shared().appearance(), app::Appearance::Dark);
    QCOMPARE(titleColour(), app::Theme::color(app::ColorAsset::textColorBlack, app::Appearance::Dark));
    // The PIN lock screen's button keeps its text readable on its fill.
    const QString style = pinLock()->logInButton()->styleSheet();
    QVERIFY(style.contains(app::Theme::color(app::ColorAsset::darkbgcolor, app::Appearance::Dark).name()));
    QApplication::setPalette(light);
    QTRY_COMPARE(app::Theme::shared().appearance(), app::Appearance::Light);
}

void TestPrivacyLock::everyScreenFollowsTheAppearance_data() {
    QTest::addColumn<QString>("screen");
    // Holds the asset's name, not a colour, so the test can look it up for both appearances.
    QTest::addColumn<QString>("fill"); // the colour its main button takes
    QTest::newRow("first-run prompt") << QStringLiteral("prompt") << QString(app::ColorAsset::successFill);
    QTest::newRow("lock-type chooser")
        << QStringLiteral("chooser") << QString(app::ColorAsset::textColorBlack);
    QTest::newRow("PIN set-up") << QStringLiteral("pinSetup") << QString(app::ColorAsset::gradientDarkBlue);
    QTest::newRow("pattern set-up") << QStringLiteral("patternSetup")
                                    << QString(app::ColorAsset::textColorBlack);
    QTest::newRow("PIN lock") << QStringLiteral("pinLock") << QString(app::ColorAsset::textColorBlack);
}

// Builds one screen on its own, without a home view, and turns the appearance dark and back while
// it exists.
void TestPrivacyLock::everyScreenFollowsTheAppearance() {
    QFETCH(QString, screen);
    QFETCH(QString, fill);
    // Owns whichever screen is built below; the button and form pointers are only borrowed from
    // it.
    std::unique_ptr<QWidget> widget;
    QPushButton* button = nullptr;
    if (screen == QLatin1String("prompt")) {
        auto* prompt = new AskPrivacyLockScreen;
        button = prompt->setUpButton();
        widget.reset(prompt);
    } else if (screen == QLatin1String("chooser")) {
        auto* chooser = new SelectLockTypeScreen;
        button = chooser->patternButton();
        widget.reset(chooser);
    } else if (screen == QLatin1String("pinSetup")) {
        auto* setup = new SetPinScreen;
        button = setup->confirmButton();
        widget.reset(setup);
    } else if (screen == QLatin1String("patternSetup")) {
        auto* setup = new SetPatternScreen;
        button = setup->confirmButton();
        widget.reset(setup);
    } else {
        auto* lock = new PinLoginScreenMac;
        button = lock->logInButton();
        widget.reset(lock);
    }
    const QString lightFill = app::Theme::color(fill, app::Appearance::Light).name();
    const QString darkFill = app::Theme::color(fill, app::Appearance::Dark).name();
    QVERIFY(button->styleSheet().contains(lightFill));
    // Null for a screen without such a frame, in which case the frame's colour is not checked.
    auto* form = widget->findChild<QWidget*>(QStringLiteral("LockForm")); // the set-up frame's, if any

    // Turned dark while the screen is up: the screen's own parts and its frame change once.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(locktest::darkPalette(light));
    QTRY_COMPARE(app::Theme::shared().appearance(), app::Appearance::Dark);
    // The dark values are only noted here and judged once the light palette is back, so a failure
    // does not leave the application dark.
    const QString darkStyle = button->styleSheet();
    const QColor darkForm = form ? form->palette().color(QPalette::Window) : QColor();
    QApplication::setPalette(light);
    QTRY_COMPARE(app::Theme::shared().appearance(), app::Appearance::Light);

    QVERIFY2(darkStyle.contains(darkFill), qPrintable(darkStyle));
    // The light fill has to be gone, not merely followed by the dark one in the style sheet.
    QVERIFY(!darkStyle.contains(lightFill));
    if (form)
        QCOMPARE(darkForm, app::Theme::color(app::ColorAsset::darkbgcolormain, app::Appearance::Dark));
    QCOMPARE(button->styleSheet().contains(lightFill), true);
}

// Two appearances by four parts give eight rows. "setUp" and "skip" select the buttons; the other
// two are passed to findLabel().
void TestPrivacyLock::firstRunPromptIsReadable_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("part");
    for (const bool dark : {false, true})
        for (const QString& part : {QStringLiteral("Welcome to"), QStringLiteral("PrivacyGreen"),
                                    QStringLiteral("setUp"), QStringLiteral("skip")})
            QTest::addRow("%s, %s", qPrintable(part), dark ? "dark" : "light") << dark << part;
}

// The welcome line, the green line and both buttons of the first-run prompt stand out from what
// they are drawn on by at least 4.5:1, as drawn.
void TestPrivacyLock::firstRunPromptIsReadable() {
    QFETCH(bool, dark);
    QFETCH(QString, part);
    const QPalette light = QApplication::palette();
    if (dark) {
        QApplication::setPalette(locktest::darkPalette(light));
        QTRY_COMPARE(app::Theme::shared().appearance(), app::Appearance::Dark);
    }
    // Created after the palette has changed, so it is drawn in the wanted appearance from the
    // start.
    AskPrivacyLockScreen prompt;
    prompt.resize(900, 600);
    prompt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&prompt));
    QWidget* shown = part == QLatin1String("setUp")  ? prompt.setUpButton()
                     : part == QLatin1String("skip") ? static_cast<QWidget*>(prompt.skipButton())
                                                     : findLabel(prompt, part);
    QVERIFY(shown);
    // Grabs the area from the prompt, not from the part itself, so the background painted behind
    // the part is in the picture. The part's geometry is relative to its parent and is moved by
    // the parent's place in the prompt.
    const QImage image =
        prompt.grab(shown->geometry().translated(shown->parentWidget()->mapTo(&prompt, QPoint()))).toImage();
    auto [ground, ink] = backgroundAndInk(image);
    // The welcome line stands on a gradient that is lightest at its top left corner.
    if (part == QLatin1String("Welcome to")) {
        // The lightest ground is the reference, and the ink becomes the pixel that differs most
        // from it. Each pixel is compared with the best so far, starting from the ink found above.
        ground = image.pixelColor(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (contrast(image.pixelColor(x, y), ground) > contrast(ink, ground))
                    ink = image.pixelColor(x, y);
    }
    // Done ahead of the final check, which would return on failure and leave the dark palette in
    // place.
    QApplication::setPalette(light);
    QTRY_COMPARE(app::Theme::shared().appearance(), app::Appearance::Light);
    const double ratio = contrast(ground, ink);
    QVERIFY2(ratio >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3:1").arg(ink.name(), ground.name()).arg(ratio)));
}

// Creates the application before the test object, so the object's members may rely on it.
QTEST_MAIN(TestPrivacyLock)
#include "tst_privacylock.moc"

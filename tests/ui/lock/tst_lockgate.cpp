// The PIN lock in the real window, met by someone at the keyboard who does not know the PIN, on
// a profile with cloud sync on: the menu's "Cloud Sync…", the window's shortcuts and clicks reach
// nothing behind the lock screen, and nothing of the notes reaches the cloud (the real Firestore
// emulator) before the unlock. The right PIN opens the notes and starts syncing them. Then the
// guesser's way: five wrong PINs typed in the window earn a wait that a restart keeps.
#include "app/notelibrary.h"
#include "app/relaunch.h"
#include "app/statevalue.h"
#include "app/tivranotesmacapp.h"
#include "common/cloudemulators.h"
#include "common/profilefixture.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/noteslsmanager.h"
#include "locktesthelpers.h"
#include "sync/cloudconfiguration.h"
#include "sync/notesfsmanager.h"
#include "ui/common/customheaderbutton.h"
#include "ui/home/hometoolbar.h"
#include "ui/home/homeview.h"
#include "ui/home/notenameprompt.h"
#include "ui/lock/lockwaitlabel.h"
#include "ui/lock/pinfield.h"
#include "ui/lock/pinloginscreenmac.h"
#include "ui/lock/protectedsecret.h"
#include "ui/lock/unlockattempts.h"
#include "ui/mainwindow.h"
#include "ui/settings/cloudsyncdialog.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QUuid>
#include <QtTest>

#include <memory>

using namespace tivra;
using app::NoteLibrary;
using app::StateValue;

namespace {

const QString pin = QStringLiteral("731904");

/// The documents of `collection` in the Firestore emulator, read past the rules as its owner.
int cloudDocuments(const QString& collection) {
    const auto [status, body] =
        CloudEmulators::asFirestoreOwner("GET", collection + QStringLiteral("?pageSize=300"));
    if (status != 200)
        return -1;
    return int(QJsonDocument::fromJson(body).object().value(QStringLiteral("documents")).toArray().size());
}

/// Every top-level Cloud Sync dialog on screen.
int openCloudSyncDialogs() {
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<ui::settings::CloudSyncDialog*>(widget) && widget->isVisible())
            ++open;
    return open;
}

} // namespace

class TestLockGate : public QObject {
    Q_OBJECT
public:
    explicit TestLockGate(ProfileFixture& profile) : m_profile(profile) {}

private slots:
    void initTestCase();
    void lockedWindowReachesNothingAndSyncsOnlyAfterTheUnlock();
    void wrongPinsEarnAWaitThatARestartKeeps();

private:
    ProfileFixture& m_profile;
    CloudEmulators::Account m_account;
};

void TestLockGate::initTestCase() {
    core::Log::captureQtMessages();
    const QString problem = CloudEmulators::load();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(CloudEmulators::wipeFirestore());
    m_account = CloudEmulators::signUp(
        QStringLiteral("lock-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128)),
        QStringLiteral("secret-password-1"));
    QVERIFY(!m_account.uid.isEmpty());
    qputenv(sync::CloudConfiguration::emulatorIdTokenVariable, m_account.idToken.toUtf8());

    // A returning user with cloud sync on and a PIN lock.
    core::Settings& settings = core::Settings::shared();
    settings.setUserID(m_account.uid);
    settings.setCloudSyncActive(true);
    settings.setValue(core::SettingsKey::privacyPromptShown, true);
    settings.setValue(core::SettingsKey::isLockOn, true);
    settings.setValue(core::SettingsKey::pinMac, true);
    settings.setValue(core::SettingsKey::pinPasswordMac, ui::lock::ProtectedSecret::protect(pin));
    app::setApplicationExitHandlers([] {}, [] { QFAIL("the application was ended"); });
}

void TestLockGate::lockedWindowReachesNothingAndSyncsOnlyAfterTheUnlock() {
    app::Tivra_Notes_macApp application;
    // A folder and a note written while sync was on, still to be sent.
    bool added = false;
    core::performOnMain([&] {
        data::FolderLSManager::shared().addFolder(
            {QStringLiteral("F-private"), m_account.uid, QStringLiteral("Private"),
             QStringLiteral("2026-12-01T08:00:00Z")},
            true, [&](const core::Result<bool>&) {
                data::NotesLSManager::shared().addNote(
                    {QStringLiteral("N-private"), QStringLiteral("Bank details"),
                     QStringLiteral("2026-12-14 09:15:42 +0000"), QStringLiteral("<p>account 1234</p>"),
                     QStringLiteral("F-private"), m_account.uid},
                    true, [&](const core::Result<bool>&) { added = true; });
            });
    });
    QTRY_VERIFY(added);

    auto window = std::make_unique<ui::MainWindow>();
    window->startCloudWhenUnlocked(application);
    ui::home::HomeView* home = window->homeView();
    // Locked from the start, before anything is shown.
    QVERIFY(home->isLocked());
    QVERIFY(!window->cloudSyncAction()->isEnabled());
    window->show();
    QApplication::setActiveWindow(window.get()); // no window manager under Xvfb
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* screen = qobject_cast<ui::lock::PinLoginScreenMac*>(home->pinLockLayer());
    QTRY_VERIFY(screen && screen->isVisible());
    QTRY_VERIFY(!NoteLibrary::shared().isLoading());
    QVERIFY(!application.isCloudStarted());

    // The window's shortcuts reach nothing.
    StateValue& state = StateValue::shared();
    QTRY_VERIFY(screen->pinField()->hasFocus());
    QWidget* keys = screen->pinField();
    for (const QKeySequence& shortcut :
         {QKeySequence(QKeySequence::New), QKeySequence(QKeySequence::Find),
          QKeySequence(Qt::CTRL | Qt::Key_Comma), QKeySequence(Qt::CTRL | Qt::Key_B)}) {
        QTest::keySequence(keys, shortcut);
        QTest::keySequence(window.get(), shortcut);
    }
    QTest::qWait(100);
    QVERIFY(!state.showEnterNoteName());
    QVERIFY(!home->notePrompt()->isVisible());
    QVERIFY(!state.isSettingOpen());
    QVERIFY(!home->toolbar()->searchField() || !home->toolbar()->searchField()->hasFocus());
    QVERIFY(screen->pinField()->text().isEmpty());

    // The menu: "Cloud Sync…" is there but does nothing; Quit stays.
    QMenuBar* bar = window->menuBar();
    QAction* appMenu = bar->actions().constFirst();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(appMenu).center());
    QMenu* menu = appMenu->menu();
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!window->cloudSyncAction()->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(window->cloudSyncAction()).center());
    if (menu->isVisible())
        QTest::keyClick(menu, Qt::Key_Escape);
    window->cloudSyncAction()->trigger();
    QTest::qWait(200);
    QCOMPARE(openCloudSyncDialogs(), 0);
    QVERIFY(window->findChildren<ui::settings::CloudSyncDialog*>().isEmpty());
    bool quitOffered = false;
    for (QAction* action : menu->actions())
        quitOffered |= action->text() == QStringLiteral("Quit Tivra Note") && action->isEnabled();
    QVERIFY(quitOffered);

    // Every click below the toolbar lands on the lock screen; the toolbar offers nothing to click.
    const QRect stack(home->mainRow()->mapTo(window.get(), QPoint()), home->mainRow()->size());
    const QString folderBefore = state.selectedFolder().id;
    for (int x = stack.left() + 5; x < stack.right(); x += stack.width() / 12) {
        for (int y = stack.top() + 5; y < stack.bottom(); y += stack.height() / 8) {
            QWidget* hit = window->childAt(QPoint(x, y));
            QVERIFY2(hit == screen || screen->isAncestorOf(hit),
                     qPrintable(QStringLiteral("%1 takes the click at %2,%3")
                                    .arg(hit ? hit->metaObject()->className() : "nothing")
                                    .arg(x)
                                    .arg(y)));
        }
    }
    QVERIFY(!home->mainRow()->isEnabled());
    QVERIFY(home->isToolbarReduced());
    QVERIFY(!home->toolbar()->addNoteButton()->isVisible());
    QVERIFY(!home->toolbar()->settingsButton()->isVisible());
    QCOMPARE(state.selectedFolder().id, folderBefore);

    // A while later, still nothing in the cloud: no listener, no sending.
    QTest::qWait(2500);
    QCOMPARE(cloudDocuments(QStringLiteral("FolderCollection")), 0);
    QCOMPARE(cloudDocuments(QStringLiteral("NotesCollection")), 0);
    QVERIFY(!application.isCloudStarted());

    // The right PIN: the notes open, the menu comes back, and the cloud gets the folder and the note.
    QTest::keyClicks(screen->pinField(), pin);
    QTest::keyClick(screen->pinField(), Qt::Key_Return);
    QTRY_VERIFY(!home->isLocked());
    QVERIFY(window->cloudSyncAction()->isEnabled());
    QVERIFY(application.isCloudStarted());
    QTRY_COMPARE_WITH_TIMEOUT(cloudDocuments(QStringLiteral("FolderCollection")), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(cloudDocuments(QStringLiteral("NotesCollection")), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(sync::NotesFSManager::shared().firstSnapshotApplied(), 30000);
    window.reset();
}

void TestLockGate::wrongPinsEarnAWaitThatARestartKeeps() {
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    ui::lock::UnlockAttempts::setClock([&now] { return now; });
    auto realClock = qScopeGuard([] { ui::lock::UnlockAttempts::setClock({}); });
    auto open = [] {
        locktest::lowerLockFlags();
        auto window = std::make_unique<ui::MainWindow>();
        window->show();
        QApplication::setActiveWindow(window.get());
        return window;
    };
    auto window = open();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* screen = qobject_cast<ui::lock::PinLoginScreenMac*>(window->homeView()->pinLockLayer());
    QTRY_VERIFY(screen->isVisible() && screen->pinField()->hasFocus());

    // Five wrong PINs typed as a user types them.
    for (int i = 0; i < 5; ++i) {
        QTRY_VERIFY(screen->pinField()->isEnabled());
        screen->pinField()->clear();
        QTest::keyClicks(screen->pinField(), QStringLiteral("00000%1").arg(i));
        QTest::keyClick(screen->pinField(), Qt::Key_Return);
        QTRY_VERIFY(!screen->isBusy());
    }
    QTRY_VERIFY(screen->waitMessage()->isVisible());
    QCOMPARE(screen->waitMessage()->text(),
             QStringLiteral("Too many wrong attempts. Try again in 30 seconds."));
    // The right PIN is refused while the wait runs.
    QTest::keyClicks(screen->pinField(), pin);
    QTest::keyClick(screen->pinField(), Qt::Key_Return);
    QTest::qWait(100);
    QVERIFY(window->homeView()->isLocked());

    // Quit and start again 10 s later: the wait goes on from where it was.
    window.reset();
    now += 10'000;
    window = open();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    screen = qobject_cast<ui::lock::PinLoginScreenMac*>(window->homeView()->pinLockLayer());
    QTRY_VERIFY(screen->isVisible());
    QVERIFY(screen->waitMessage()->isVisible());
    QCOMPARE(screen->waitMessage()->text(),
             QStringLiteral("Too many wrong attempts. Try again in 20 seconds."));
    QVERIFY(!screen->pinField()->isEnabled());

    // Once it is over, the right PIN opens the notes and clears the count.
    now += 20'000;
    QTRY_VERIFY(screen->pinField()->isEnabled());
    QTRY_VERIFY(screen->pinField()->hasFocus());
    QTest::keyClicks(screen->pinField(), pin);
    QTest::keyClick(screen->pinField(), Qt::Key_Return);
    QTRY_VERIFY(!window->homeView()->isLocked());
    QCOMPARE(ui::lock::UnlockAttempts::failures(), 0);
    QVERIFY(!core::Settings::shared().contains(core::SettingsKey::unlockDelayEnds));
    window.reset();
}

int main(int argc, char** argv) {
    ProfileFixture profile;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestLockGate test(profile);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockgate.moc"

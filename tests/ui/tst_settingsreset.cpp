// Reset in the settings panel on a profile with notes, a signed-in cloud account (Auth emulator,
// a keychain of the test's own) and cloud changes waiting because the database cannot be reached.
// The relaunch is counted instead of run. After the test functions, the application object is
// destroyed (which is when the cloud client used to store its document cache) and the cloud files
// must still be gone.
#include "app/account.h"
#include "app/localdatareset.h"
#include "app/statevalue.h"
#include "common/cloudemulators.h"
#include "common/profilefixture.h"
#include "core/profile.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/lsmanager.h"
#include "data/noteslsmanager.h"
#include "sync/cloudaccount.h"
#include "sync/cloudconfiguration.h"
#include "sync/firestore/client.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"
#include "sync/refreshtokenstore.h"
#include "ui/common/popover.h"
#include "ui/common/textbutton.h"
#include "ui/settings/settingscreen.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QUuid>
#include <QtTest>

#include <cstdio>

using namespace tivra;

namespace {

constexpr int timeout = 20000;

QString pendingWritesFile() {
    return core::Profile::dataFile(sync::firestore::Client::pendingWritesFileName);
}

QStringList existingCloudFiles() {
    QStringList existing;
    for (const QString& path : sync::firestore::Client::filesBeside(pendingWritesFile()))
        if (QFile::exists(path))
            existing << QFileInfo(path).fileName();
    return existing;
}

int storedRows(const QString& table) {
    auto count =
        data::LSManager::shared().viewContext().query(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return count->next() ? int(count->integer(0)) : -1;
}

} // namespace

class TestSettingsReset : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void okWipesTheProfileAndRelaunches();

private:
    int m_relaunches = 0;
};

void TestSettingsReset::initTestCase() {
    const QString problem = CloudEmulators::load();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Nobody listens here: every cloud write stays queued.
    qputenv("FIRESTORE_EMULATOR_HOST", "127.0.0.1:9");
    // What the app does at launch.
    sync::CloudConfiguration::configureDefault();
    sync::FolderFSManager::shared().startListening();
    sync::NotesFSManager::shared().startListening();
    sync::CloudConfiguration::registerCloudStores();
    data::LSManager::shared();
}

void TestSettingsReset::okWipesTheProfileAndRelaunches() {
    // A signed-in account, with sync on.
    sync::CloudAccount& account = sync::CloudAccount::shared();
    const QString email =
        QStringLiteral("reset-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    bool signedUp = false;
    account.signUp(email, QStringLiteral("reset secret 42"), [&](const core::Result<bool>& result) {
        QVERIFY2(result.isSuccess(), qPrintable(result.isSuccess() ? QString() : result.error().description));
        signedUp = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(signedUp, timeout);
    QVERIFY(account.isSignedIn());
    core::Settings& settings = core::Settings::shared();
    settings.setCloudSyncActive(true);
    settings.setValue(core::SettingsKey::isLockOn, true);
    settings.setValue(core::SettingsKey::pinMac, true);
    settings.setValue(core::SettingsKey::pinPasswordMac, QStringLiteral("sealed pin"));
    settings.setValue(core::SettingsKey::appearance, QStringLiteral("dark"));

    // Notes and a folder, made by the user: stored, and queued for the cloud.
    const data::FolderModel folder{"F-reset", account.uid(), "Trips", "2024-05-01T10:00:00Z"};
    data::FolderLSManager::shared().addFolder(folder, true, [](const core::Result<bool>&) {});
    for (const QString& id : {QStringLiteral("N-1"), QStringLiteral("N-2")})
        data::NotesLSManager::shared().addNote(data::Note{id, "Title " + id, "2024-05-02 10:00:00 +0000",
                                                          "<p>body</p>", "F-reset", account.uid()},
                                               true, [](const core::Result<bool>&) {});
    // The changes wait in the store for the cloud, which cannot be reached.
    QTRY_COMPARE(storedRows("NoteListCD"), 2);
    QCOMPARE(storedRows("CloudPendingChange"), 3);
    QVERIFY(sync::firestore::Client::shared().keepsPendingWritesDurably());
    QVERIFY(existingCloudFiles().contains(QStringLiteral("cloud_pending.sqlite")));
    QVERIFY(existingCloudFiles().contains(QStringLiteral("cloud_documents.sqlite")));
    QVERIFY(existingCloudFiles().filter(QStringLiteral(".writer-")).size() == 1);
    app::StateValue& state = app::StateValue::shared();
    state.setSelectedFolder(folder);
    state.setSelectedNotes(
        data::Note{"N-1", "Title N-1", "2024-05-02 10:00:00 +0000", "<p>body</p>", "F-reset", account.uid()});

    // Reset, then Ok.
    ui::settings::SettingScreen screen(state, app::Account::shared(), [this] { ++m_relaunches; });
    screen.resize(333, 900);
    screen.show();
    QTest::mouseClick(screen.resetButton(), Qt::LeftButton);
    QVERIFY(screen.resetPopover()->isVisible());
    QTest::mouseClick(screen.resetPopover()->findChild<QPushButton*>(QStringLiteral("resetOk")),
                      Qt::LeftButton);
    QVERIFY(screen.reset());
    QSignalSpy storeReset(screen.reset(), &app::LocalDataReset::storeResetFinished);

    QTRY_COMPARE_WITH_TIMEOUT(m_relaunches, 1, timeout);
    QCOMPARE(storeReset.count(), 1);
    QCOMPARE(storeReset.first().first().toBool(), true);
    // The store is empty, the selection cleared, the panel faded.
    QCOMPARE(storedRows("NoteListCD"), 0);
    QCOMPARE(storedRows("FolderListCD"), 0);
    QCOMPARE(storedRows("CloudPendingChange"), 0);
    QVERIFY(state.selectedNotes().id.isEmpty());
    QVERIFY(state.selectedFolder().id.isEmpty());
    QTRY_COMPARE(screen.opacityValue(), 0.0);
    // No setting is left: no account, no lock, no appearance.
    for (const QString& key :
         {core::SettingsKey::userID, core::SettingsKey::accountEmail, core::SettingsKey::cloudSyncActive,
          core::SettingsKey::isLockOn, core::SettingsKey::pinMac, core::SettingsKey::pinPasswordMac,
          core::SettingsKey::defaultMac, core::SettingsKey::appearance})
        QVERIFY2(!settings.contains(key), qPrintable(key));
    QVERIFY(!account.isSignedIn());
    // The keychain entry is gone.
    std::optional<QString> stored;
    sync::RefreshTokenStore::load([&](const core::Result<QString>& token) {
        stored = token.isSuccess() ? token.value() : QStringLiteral("error: ") + token.error().description;
    });
    QTRY_VERIFY_WITH_TIMEOUT(stored.has_value(), timeout);
    QCOMPARE(*stored, QString());
    // The queued writes and the cache are gone, with their journals and the lease.
    QCOMPARE(existingCloudFiles(), QStringList());

    // Nothing in this process writes them again: a cloud write made now stays in memory.
    data::NotesLSManager::shared().addNote(
        data::Note{"N-3", "t", "2024-05-02 10:00:00 +0000", "c", "quick_notes", "u"}, true,
        [](const core::Result<bool>&) {});
    sync::NotesFSManager::shared().sendPendingChanges();
    QTest::qWait(1500); // long enough for a write or a cache flush to reach the disk
    QCOMPARE(existingCloudFiles(), QStringList());
    QCOMPARE(m_relaunches, 1);
}

int main(int argc, char* argv[]) {
    // The profile outlives the application, so that what happens at its end can be checked.
    ProfileFixture profile;
    int status = 0;
    {
        QApplication application(argc, argv);
        TestSettingsReset test;
        status = QTest::qExec(&test, argc, argv);
    }
    const QStringList left = existingCloudFiles();
    if (!left.isEmpty()) {
        std::fprintf(stderr, "FAIL!  : cloud files written at the end of the process: %s\n",
                     qPrintable(left.join(QStringLiteral(", "))));
        status = 1;
    }
    return status;
}

#include "tst_settingsreset.moc"

/*
 * Drives FolderLSManager against a real store in a test profile. The short helpers wrap its
 * callback calls in perform, so a test gets an Outcome once the completion has run. Tests then
 * compare that result with the rows left in FolderListCD, the signals announced and the changes
 * waiting for the cloud. Store, settings and manager are shared by all tests, so init empties the
 * tables and installs a reset recording cloud store before each one. Rows a test merely needs to
 * exist are written with storeDirectly, past the manager.
 */
#include "common/profilefixture.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/folderlsmanager.h"
#include "repositoryharness.h"

#include <QtTest>

using namespace tivra::data;
using tivra::core::Settings;

namespace {

// The second value, U1, is not read back from the store: a fetched folder holds an empty string
// there, as updateKeepsIdAndTakesNameAndDate expects.
const FolderModel work{"F1", "U1", "Work", "2024-05-01T09:30:05Z"};

Outcome<bool> add(const FolderModel& folder, bool sync) {
    return perform<bool>([&](auto done) { FolderLSManager::shared().addFolder(folder, sync, done); });
}
Outcome<bool> update(const FolderModel& folder, bool sync) {
    return perform<bool>([&](auto done) { FolderLSManager::shared().updateFolder(folder, sync, done); });
}
// deleteFolder takes its completion before the flag, while the other two calls take it last. The
// helper hides this, so tests pass folder and flag in one order for every operation.
Outcome<bool> remove(const FolderModel& folder, bool sync) {
    return perform<bool>([&](auto done) { FolderLSManager::shared().deleteFolder(folder, done, sync); });
}
Outcome<QList<FolderModel>> fetchAll() {
    return perform<QList<FolderModel>>([](auto done) { FolderLSManager::shared().fetchAllFolders(done); });
}

// Inserts and saves on the view context itself, so nothing is announced, recorded as pending or
// sent to the cloud store. The insert is committed only by the save. A failing check here returns
// from this helper, not from the test that called it.
void storeDirectly(const FolderModel& folder) {
    tivra::core::Error error;
    QVERIFY(FolderListCD::fromRecord(folder).insert(LSManager::shared().viewContext(), &error));
    QVERIFY(LSManager::shared().viewContext().save(&error));
}

} // namespace

// QtTest runs the private slots as tests, with init before and cleanup after each one, and once
// more for each row that a slot ending in _data supplies.
class TestFolderLSManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fetchReturnsStoreOrderWithAbsentAttributesEmpty();
    void writesPostAtOnceAndUserChangesArePending_data();
    void writesPostAtOnceAndUserChangesArePending();
    void aLaterChangeReplacesThePendingOne();
    void duplicateAddIsAbsorbed();
    void updateKeepsIdAndTakesNameAndDate();
    void unknownIdFails_data();
    void unknownIdFails();
    void findByIdTakesFirstInStoreOrder();
    void deleteLeavesTheFolderNotes();
    void storeFailuresReachTheCompletion();
    void noCloudStoreKeepsTheChangeLocal();

private:
    ProfileFixture m_profile;
    // init assigns a new value to this same object, so the address handed to setCloudStore stays
    // valid while the counters go back to zero.
    RecordingCloudStore m_cloud;
};

void TestFolderLSManager::init() {
    // Notes and pending changes are cleared too, because tests compare the full contents of those
    // tables and not just the rows they added.
    execSql("DELETE FROM FolderListCD; DELETE FROM NoteListCD; DELETE FROM CloudPendingChange;");
    m_cloud = RecordingCloudStore();
    FolderLSManager::shared().setCloudStore(&m_cloud);
    // The setting is shared, so a test that switched sync on would otherwise leave it on for the
    // next one.
    Settings::shared().setCloudSyncActive(false);
}

// The shared manager holds a plain pointer to m_cloud, so it is taken back before the test object
// can go away.
void TestFolderLSManager::cleanup() {
    FolderLSManager::shared().setCloudStore(nullptr);
}

void TestFolderLSManager::fetchReturnsStoreOrderWithAbsentAttributesEmpty() {
    // The rows go in as B, bare, A, which is neither the order of their ids nor that of their
    // dates, so only reading by store order gives the expected list.
    execSql("INSERT INTO FolderListCD (createdAt, id, name) VALUES ('2024-01-01T00:00:00Z', 'B', 'Second');"
            "INSERT INTO FolderListCD (id) VALUES ('bare');"
            "INSERT INTO FolderListCD (createdAt, id, name) VALUES ('2025-01-01T00:00:00Z', 'A', 'Third');");
    const auto outcome = fetchAll();
    QVERIFY(outcome.result->isSuccess());
    // Reading completes in a later main-queue block, so a caller never sees the result before
    // fetchAllFolders has returned.
    QVERIFY(!outcome.calledInsidePerform);
    QCOMPARE(outcome.result->value(), (QList<FolderModel>{{"B", "", "Second", "2024-01-01T00:00:00Z"},
                                                          {"bare", "", "", ""},
                                                          {"A", "", "Third", "2025-01-01T00:00:00Z"}}));
}

void TestFolderLSManager::writesPostAtOnceAndUserChangesArePending_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("cloudSync");
    QTest::addColumn<bool>("sync");
    // Three operations with both values of both flags make twelve rows, which shows that `sync`
    // alone decides what becomes pending.
    for (const QString operation : {"add", "update", "delete"}) {
        for (bool cloudSync : {false, true}) {
            for (bool sync : {false, true}) {
                QTest::addRow("%s cloudSync=%d sync=%d", qPrintable(operation), cloudSync, sync)
                    << operation << cloudSync << sync;
            }
        }
    }
}

void TestFolderLSManager::writesPostAtOnceAndUserChangesArePending() {
    // Whatever the cloud does later, a stored change is notified at once. A user's change
    // (`sync`) is recorded as pending in the same save, also with cloud sync off: it is sent
    // once sync is on.
    QFETCH(QString, operation);
    QFETCH(bool, cloudSync);
    QFETCH(bool, sync);
    const FolderModel renamed{"F1", "U1", "Renamed", "2024-06-01T00:00:00Z"};
    // Update and delete fail for an id that is not stored, so their row must exist first; add must
    // not find it, or it would be absorbed as a duplicate.
    if (operation != "add")
        storeDirectly(work);
    Settings::shared().setCloudSyncActive(cloudSync);

    // Created after the setup, so only signals of the operation under test are counted.
    AnnouncedChanges announced;
    Outcome<bool> outcome;
    QString announcement;
    if (operation == "add") {
        outcome = add(work, sync);
        announcement = "foldersAdded";
        QCOMPARE(column("FolderListCD", "name"), QStringList{"Work"});
    } else if (operation == "update") {
        outcome = update(renamed, sync);
        announcement = "foldersChanged";
        QCOMPARE(column("FolderListCD", "name"), QStringList{"Renamed"});
    } else {
        // Only the id is filled in: delete finds its row by id and needs none of the other values.
        outcome = remove(FolderModel{"F1", "", "", ""}, sync);
        announcement = "foldersRemoved";
        QCOMPARE(column("FolderListCD", "id"), QStringList());
    }
    QVERIFY(outcome.result->isSuccess());
    QCOMPARE(outcome.result->value(), true);
    // perform handles events once more after the first completion, so a second call would make
    // this 2.
    QCOMPARE(outcome.calls, 1);
    QVERIFY(!outcome.calledInsidePerform);
    QCOMPARE(announced.names, QStringList{announcement});
    // Add and update are both recorded as an upsert. With `sync` set, updating F1 leaves
    // "upsert:F1" and deleting it leaves "delete:F1".
    const QString kind = operation == "delete" ? "delete" : "upsert";
    QCOMPARE(pendingChanges(), sync ? QStringList{kind + ":F1"} : QStringList());
    // The cloud store is asked once for each user change even while cloud sync is off; the
    // repository does not look at the setting before asking.
    QCOMPARE(m_cloud.sendRequests, sync ? 1 : 0);
}

void TestFolderLSManager::aLaterChangeReplacesThePendingOne() {
    QVERIFY(add(work, true).result->isSuccess());
    QVERIFY(add(FolderModel{"F2", "U1", "Home", "2024-05-02T09:30:05Z"}, true).result->isSuccess());
    QVERIFY(update(FolderModel{"F1", "U1", "Renamed", work.createdDate}, true).result->isSuccess());
    // F1 was recorded first, then F2. Updating F1 drops its old entry and adds a new one at the
    // end, so F2 now comes first.
    QCOMPARE(pendingChanges(), (QStringList{"upsert:F2", "upsert:F1"}));
    QVERIFY(remove(work, true).result->isSuccess());
    // The delete takes the place of the waiting upsert, so F1 has one entry and the cloud is never
    // asked to store a folder that is already gone.
    QCOMPARE(pendingChanges(), (QStringList{"upsert:F2", "delete:F1"}));
}

// Adding an id that is already stored reports success but changes nothing: the name stays "Work"
// and not "Echo", and nothing is announced, recorded or sent.
void TestFolderLSManager::duplicateAddIsAbsorbed() {
    storeDirectly(work);
    Settings::shared().setCloudSyncActive(true);
    AnnouncedChanges announced;
    const auto outcome = add(FolderModel{"F1", "U1", "Echo", "2030-01-01T00:00:00Z"}, true);
    QVERIFY(outcome.result->isSuccess());
    QCOMPARE(outcome.result->value(), true);
    // With nothing to write, the completion runs inside the call. Callers must therefore be ready
    // for both an immediate and a later completion.
    QVERIFY(outcome.calledInsidePerform);
    QCOMPARE(column("FolderListCD", "name"), QStringList{"Work"});
    QCOMPARE(announced.names, QStringList());
    QCOMPARE(pendingChanges(), QStringList());
    QCOMPARE(m_cloud.sendRequests, 0);
}

void TestFolderLSManager::updateKeepsIdAndTakesNameAndDate() {
    // A second folder is stored so that an update touching more than the matching row would show.
    storeDirectly(FolderModel{"F0", "", "Older", "2024-01-01T00:00:00Z"});
    storeDirectly(work);
    QVERIFY(update(FolderModel{"F1", "U1", "Renamed", work.createdDate}, false).result->isSuccess());
    const auto all = fetchAll().result->value();
    QCOMPARE(all.size(), 2);
    QVERIFY(all.contains(FolderModel{"F1", "", "Renamed", work.createdDate}));
    QVERIFY(all.contains(FolderModel{"F0", "", "Older", "2024-01-01T00:00:00Z"}));
}

void TestFolderLSManager::unknownIdFails_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("update") << "update";
    QTest::newRow("delete") << "delete";
}

// The id is looked up before anything is written, so the error comes back inside the call and the
// existing row, the signals and the pending changes stay untouched, although `sync` is set.
void TestFolderLSManager::unknownIdFails() {
    QFETCH(QString, operation);
    storeDirectly(work);
    Settings::shared().setCloudSyncActive(true);
    AnnouncedChanges announced;
    const FolderModel missing{"nope", "U1", "Ghost", "2024-01-01T00:00:00Z"};
    const auto outcome = operation == "update" ? update(missing, true) : remove(missing, true);
    QVERIFY(!outcome.result->isSuccess());
    QCOMPARE(outcome.result->error().domain, QString("FolderLSManager"));
    QCOMPARE(outcome.result->error().code, 1);
    QVERIFY(outcome.result->error().userInfo.isEmpty());
    QVERIFY(outcome.calledInsidePerform);
    QCOMPARE(column("FolderListCD", "name"), QStringList{"Work"});
    QCOMPARE(announced.names, QStringList());
    QCOMPARE(pendingChanges(), QStringList());
}

void TestFolderLSManager::findByIdTakesFirstInStoreOrder() {
    // Two rows with one id can only come from outside; the first in store order is the one used.
    execSql(
        "INSERT INTO FolderListCD (createdAt, id, name) VALUES ('d1', 'X', 'first'), ('d2', 'Y', 'other'),"
        " ('d3', 'X', 'second');");
    // Of the rows first, other and second, the delete takes only "first". The second row with id X
    // then becomes the first match, so the update below renames that one to "third".
    QVERIFY(remove(FolderModel{"X", "", "", ""}, false).result->isSuccess());
    QCOMPARE(column("FolderListCD", "name"), (QStringList{"other", "second"}));
    QVERIFY(update(FolderModel{"X", "", "third", "d4"}, false).result->isSuccess());
    QCOMPARE(column("FolderListCD", "name"), (QStringList{"other", "third"}));
}

// The note keeps its folderId after the folder is gone; whoever deletes a folder has to deal with
// its notes separately.
void TestFolderLSManager::deleteLeavesTheFolderNotes() {
    storeDirectly(work);
    execSql("INSERT INTO NoteListCD (id, folderId, title) VALUES ('N1', 'F1', 'kept');");
    QVERIFY(remove(work, false).result->isSuccess());
    QCOMPARE(column("NoteListCD", "folderId"), QStringList{"F1"});
}

void TestFolderLSManager::storeFailuresReachTheCompletion() {
    storeDirectly(work);
    AnnouncedChanges announced;
    // With the table renamed, both the read and the insert fail inside SQLite.
    execSql("ALTER TABLE FolderListCD RENAME TO FolderListCD_away;");
    const auto fetched = fetchAll();
    const auto added = add(FolderModel{"F2", "", "New", "d"}, true);
    // Put back before the first check, because a failing check returns from the test and later
    // tests would find no table.
    execSql("ALTER TABLE FolderListCD_away RENAME TO FolderListCD;");
    for (const auto* outcome : {&added}) {
        QVERIFY(!outcome->result->isSuccess());
        // Errors that SQLite reports arrive in a later block, unlike the unknown id, which is
        // refused inside the call.
        QVERIFY(!outcome->calledInsidePerform);
    }
    QVERIFY(!fetched.result->isSuccess());
    QVERIFY(!fetched.calledInsidePerform);
    QVERIFY2(fetched.result->error().description.contains("no such table"),
             qPrintable(fetched.result->error().description));

    // A failed save writes nothing, posts nothing, records nothing as pending and asks no cloud store.
    execSql("CREATE TRIGGER refuse BEFORE INSERT ON FolderListCD BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    Settings::shared().setCloudSyncActive(true);
    const auto refused = add(FolderModel{"F3", "", "Refused", "d"}, true);
    execSql("DROP TRIGGER refuse;");
    QVERIFY(!refused.result->isSuccess());
    QCOMPARE(column("FolderListCD", "id"), QStringList{"F1"});
    // Recording began before the first failure, so this covers the missing table as well as the
    // refused insert.
    QCOMPARE(announced.names, QStringList());
    QCOMPARE(pendingChanges(), QStringList());
    QCOMPARE(m_cloud.sendRequests, 0);
}

// A null cloud store must be accepted even with sync on and a user's change: the folder is stored
// and announced, and there is simply nobody to ask.
void TestFolderLSManager::noCloudStoreKeepsTheChangeLocal() {
    FolderLSManager::shared().setCloudStore(nullptr);
    Settings::shared().setCloudSyncActive(true);
    AnnouncedChanges announced;
    const auto outcome = add(work, true);
    QVERIFY(outcome.result->isSuccess());
    QCOMPARE(announced.names, QStringList{"foldersAdded"});
    QCOMPARE(column("FolderListCD", "id"), QStringList{"F1"});
}

// Creates a QCoreApplication without a GUI, whose event loop the main queue and the QTRY checks
// depend on.
QTEST_GUILESS_MAIN(TestFolderLSManager)
#include "tst_folderlsmanager.moc"

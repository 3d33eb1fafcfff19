#include "common/profilefixture.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/lsmanager.h"
#include "data/notecontentindex.h"
#include "data/notelistcd.h"
#include "data/persistencecontroller.h"

#include <QtTest>
#include <sqlite3.h>

using namespace tivra::data;
using tivra::core::Error;
using tivra::core::Settings;

namespace {

qint64 countRows(const QString& table) {
    auto statement = LSManager::shared().viewContext().query(QStringLiteral("SELECT count(*) FROM ") + table);
    return statement->next() ? statement->integer(0) : -1;
}

void exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(LSManager::shared().viewContext().handle(), sql, nullptr, nullptr, &message);
    QVERIFY2(rc == SQLITE_OK, message);
}

void fill() {
    StoreContext& context = LSManager::shared().viewContext();
    Error error;
    QVERIFY(FolderListCD::fromRecord({"F1", "U", "Work", "2024-05-01T09:30:05Z"}).insert(context, &error));
    QVERIFY(NoteListCD::fromRecord({"N1", "Hello", "2024-05-01 09:30:05 +0000", "<p>x</p>", "F1", "U"})
                .insert(context, &error));
    QVERIFY(context.save(&error));
}

/// Brings the content search's index up to date with the store, on a connection of its own.
void indexContents() {
    sqlite3* db = nullptr;
    QCOMPARE(
        sqlite3_open_v2(LSManager::storePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    Error error;
    const bool indexed =
        NoteContentIndex::attach(db, &error) && NoteContentIndex::catchUp(db, {}, {}, &error);
    sqlite3_close(db);
    QVERIFY2(indexed, qPrintable(error.localizedDescription()));
}

struct ResetOutcome {
    bool called = false;
    bool ok = false;
    std::optional<Error> error;
};

void reset(ResetOutcome& outcome) {
    LSManager::shared().resetLocalStore([&](const tivra::core::Result<void>& result) {
        QVERIFY(!outcome.called);
        outcome = {true, result.isSuccess(),
                   result.isSuccess() ? std::nullopt : std::optional(result.error())};
    });
    // The completion arrives later, on the main queue, never inside the call.
    QVERIFY(!outcome.called);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.called, 5000);
}

} // namespace

class TestLocalStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storesOpenInTheProfile();
    void savedRowsReadBackWithAbsentAttributesEmpty();
    void failedWriteLeavesNothingPending();
    void writerJobsSavedTogetherFailOneByOne();
    void resetOnEmptyStore();
    void resetOnFilledStoreClearsDataAndSettings();
    void resetStopsAtFailingBatchDelete();
    void storeFoundDamagedRefusesEveryWrite();
    void writeFailuresAreNamedForTheUser_data();
    void writeFailuresAreNamedForTheUser();

private:
    ProfileFixture m_profile;
};

void TestLocalStore::init() {
    exec("DELETE FROM FolderListCD; DELETE FROM NoteListCD;");
}

void TestLocalStore::cleanup() {
    exec("DROP TRIGGER IF EXISTS refuse;");
    LSManager::shared().viewContext().rollback();
}

void TestLocalStore::storesOpenInTheProfile() {
    PersistenceController::shared();
    QVERIFY(QFileInfo::exists(m_profile.file("tivra_notes_cd.sqlite")));
    QVERIFY(QFileInfo::exists(m_profile.file("Tivra_Notes_mac.sqlite")));
    QCOMPARE(LSManager::shared().viewContext().entityNames(), QStringList({"FolderListCD", "NoteListCD"}));
    auto mode = LSManager::shared().viewContext().query("PRAGMA journal_mode");
    QVERIFY(mode->next());
    QCOMPARE(mode->text(0), QString("wal"));
    // The same manager for every caller.
    QCOMPARE(&LSManager::shared(), &LSManager::shared());
}

void TestLocalStore::savedRowsReadBackWithAbsentAttributesEmpty() {
    fill();
    exec("INSERT INTO NoteListCD (id) VALUES ('bare')");

    // A second connection sees what a save committed.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(LSManager::storePath()), &other), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(other, "SELECT count(*) FROM NoteListCD", -1, &statement, nullptr);
    QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(statement, 0), 2);
    sqlite3_finalize(statement);
    sqlite3_close(other);

    auto rows = LSManager::shared().viewContext().query("SELECT " + NoteListCD::columns +
                                                        " FROM NoteListCD ORDER BY rowid");
    QVERIFY(rows->next());
    QCOMPARE(NoteListCD::fromRow(*rows).toRecord(),
             (Note{"N1", "Hello", "2024-05-01 09:30:05 +0000", "<p>x</p>", "F1", ""}));
    QVERIFY(rows->next());
    QCOMPARE(NoteListCD::fromRow(*rows).toRecord(), (Note{"bare", "", "", "", "", ""}));
    QVERIFY(!rows->next());
}

void TestLocalStore::failedWriteLeavesNothingPending() {
    exec("CREATE TRIGGER refuse BEFORE INSERT ON NoteListCD WHEN NEW.id = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    StoreContext& context = LSManager::shared().viewContext();
    Error error;
    QVERIFY(FolderListCD::fromRecord({"F1", "", "Pending", "d"}).insert(context, &error));
    QVERIFY(context.hasChanges());
    QVERIFY(!NoteListCD::fromRecord({"bad", "", "", "", "", ""}).insert(context, &error));
    QVERIFY2(error.description.contains("refused"), qPrintable(error.description));
    QVERIFY(!context.hasChanges());

    // A later, unrelated save commits only its own change.
    QVERIFY(NoteListCD::fromRecord({"good", "", "", "", "", ""}).insert(context, &error));
    QVERIFY(context.save(&error));
    QCOMPARE(countRows("FolderListCD"), 0);
    QCOMPARE(countRows("NoteListCD"), 1);
}

void TestLocalStore::writerJobsSavedTogetherFailOneByOne() {
    exec("CREATE TRIGGER refuse BEFORE INSERT ON NoteListCD WHEN NEW.id = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    StoreContext& context = LSManager::shared().viewContext();
    // The first job holds the writer until the others are queued, so they run as one group.
    QSemaphore queued;
    QList<std::pair<QString, bool>> outcomes;
    const auto insert = [&](const QString& id) {
        context.writeInBackground(
            [id](StoreContext& writer, Error* error) {
                return NoteListCD::fromRecord({id, "", "", "", "", ""}).insert(writer, error);
            },
            [&outcomes, id](const tivra::core::Result<void>& saved) {
                QCOMPARE(!saved.isSuccess() && saved.error().description.contains("refused"), id == "bad");
                outcomes.append({id, saved.isSuccess()});
            });
    };
    context.writeInBackground([&queued](StoreContext&, Error*) { return queued.tryAcquire(1, 5000); },
                              [&outcomes](const tivra::core::Result<void>& saved) {
                                  outcomes.append({"wait", saved.isSuccess()});
                              });
    insert("before");
    insert("bad");
    insert("after");
    queued.release();
    QTRY_COMPARE(outcomes.size(), 4);
    QCOMPARE(outcomes, (QList<std::pair<QString, bool>>{
                           {"wait", true}, {"before", true}, {"bad", false}, {"after", true}}));
    // The failed job undid its own change only; the others are stored.
    auto rows = context.query("SELECT id FROM NoteListCD ORDER BY rowid");
    QStringList ids;
    while (rows->next())
        ids << rows->text(0);
    QCOMPARE(ids, (QStringList{"before", "after"}));
}

void TestLocalStore::resetOnEmptyStore() {
    Settings::shared().setUserID("someone");
    ResetOutcome outcome;
    reset(outcome);
    QVERIFY(outcome.called);
    QVERIFY(outcome.ok);
    QVERIFY(!outcome.error);
    QCOMPARE(Settings::shared().userID(), QString());
}

void TestLocalStore::resetOnFilledStoreClearsDataAndSettings() {
    fill();
    indexContents();
    QVERIFY(countRows("NoteTextWords") > 0);
    Settings::shared().setUserID("someone");
    Settings::shared().setCloudSyncActive(true);
    Settings::shared().setValue(tivra::core::SettingsKey::isLockOn, true);

    ResetOutcome outcome;
    reset(outcome);
    QVERIFY(outcome.ok);
    QCOMPARE(countRows("FolderListCD"), 0);
    QCOMPARE(countRows("NoteListCD"), 0);
    // Nor any copy of the notes' words kept for searching.
    QCOMPARE(countRows("NoteText"), 0);
    QCOMPARE(countRows("NoteTextWords"), 0);
    QCOMPARE(Settings::shared().userID(), QString());
    QCOMPARE(Settings::shared().cloudSyncActive(), false);
    QCOMPARE(Settings::shared().boolValue(tivra::core::SettingsKey::isLockOn), false);
    // Also on disk, not only in memory.
    QSettings onDisk(m_profile.file("settings.ini"), QSettings::IniFormat);
    QVERIFY(onDisk.allKeys().isEmpty());
}

void TestLocalStore::resetStopsAtFailingBatchDelete() {
    fill();
    Settings::shared().setUserID("someone");
    Settings::shared().setCloudSyncActive(true);
    // SQLite itself refuses to delete notes.
    exec("CREATE TRIGGER refuse BEFORE DELETE ON NoteListCD BEGIN SELECT RAISE(ABORT, 'notes are locked'); "
         "END;");

    ResetOutcome outcome;
    reset(outcome);
    QVERIFY(outcome.called);
    QVERIFY(!outcome.ok);
    QVERIFY(outcome.error.has_value());
    QVERIFY2(outcome.error->description.contains("notes are locked"), qPrintable(outcome.error->description));
    QCOMPARE(countRows("FolderListCD"), 0);
    QCOMPARE(countRows("NoteListCD"), 1);
    QCOMPARE(Settings::shared().userID(), QString("someone"));
    QCOMPARE(Settings::shared().cloudSyncActive(), true);
}

void TestLocalStore::storeFoundDamagedRefusesEveryWrite() {
    QTemporaryDir directory;
    const QString path = directory.filePath("refusing.sqlite");
    Error error;
    auto context = StoreContext::open(path, LSManager::schema(), {"FolderListCD", "NoteListCD"}, &error);
    QVERIFY2(context, qPrintable(error.description));
    QVERIFY(context->startWriter(LSManager::schema(), &error));
    QVERIFY(context->write("INSERT INTO FolderListCD (id) VALUES ('kept')", {}, &error) &&
            context->save(&error));
    QVERIFY(context->checkIntegrity(&error));

    const Error damage{"SQLite", SQLITE_CORRUPT, "The store failed its integrity check: page 9", {}};
    context->refuseWrites(damage);
    QVERIFY(context->refusesWrites());
    Error refused;
    QVERIFY(!context->write("INSERT INTO FolderListCD (id) VALUES ('lost')", {}, &refused));
    QCOMPARE(refused.description, damage.description);
    QVERIFY(StoreContext::isDamage(refused));
    QVERIFY(!context->batchDelete("FolderListCD", &refused));
    bool ran = false;
    std::optional<bool> saved;
    context->writeInBackground(
        [&ran](StoreContext& writer, Error* jobError) {
            ran = true;
            return writer.write("DELETE FROM FolderListCD", {}, jobError);
        },
        [&saved](const tivra::core::Result<void>& result) { saved = result.isSuccess(); });
    QTRY_VERIFY(saved.has_value());
    QVERIFY(!*saved);
    QVERIFY(!ran);

    // What was stored before is all there is, as a connection of its own reads it.
    auto reader = StoreContext::open(path, LSManager::schema(), {"FolderListCD", "NoteListCD"}, &error,
                                     StoreContext::Access::ReadOnly);
    QVERIFY(reader);
    auto ids = reader->query("SELECT group_concat(id) FROM FolderListCD");
    QVERIFY(ids->next());
    QCOMPARE(ids->text(0), QString("kept"));
}

void TestLocalStore::writeFailuresAreNamedForTheUser_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("named");
    QTest::newRow("full") << "SQLite" << SQLITE_FULL << "the disk is full";
    QTest::newRow("read-only") << "SQLite" << SQLITE_READONLY << "the notes store cannot be written";
    QTest::newRow("read-only file system")
        << "SQLite" << SQLITE_READONLY_DBMOVED << "the notes store cannot be written";
    QTest::newRow("write error") << "SQLite" << SQLITE_IOERR_WRITE
                                 << "the disk could not be written (it may be full)";
    QTest::newRow("damaged") << "SQLite" << SQLITE_CORRUPT << "the notes store is damaged";
    QTest::newRow("busy") << "SQLite" << SQLITE_BUSY << "what SQLite said";
    QTest::newRow("another component") << "NotesLSManager" << SQLITE_FULL << "what SQLite said";
}

void TestLocalStore::writeFailuresAreNamedForTheUser() {
    QFETCH(QString, domain);
    QFETCH(int, code);
    QFETCH(QString, named);
    QCOMPARE(StoreContext::describeWriteFailure(Error{domain, code, "what SQLite said", {}}), named);
}

QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_localstore.moc"

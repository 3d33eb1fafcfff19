/*
 * Exercises the SQLite store through its life: opening, saving, background writing, reset, and
 * bringing older layouts up to date. The first tests and the reset tests work on the shared store
 * of the test profile, which init empties. Tests of damage and layouts make stores of their own in
 * a temporary directory or in memory, many from an SQL dump, so a refused store cannot disturb the
 * others. Several checks go through a second connection or compare the file's bytes, because a
 * context also sees its own uncommitted changes.
 */
#include "common/profilefixture.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/folderlsmanager.h"
#include "data/lsmanager.h"
#include "data/notecontentindex.h"
#include "data/notelistcd.h"
#include "data/noteslsmanager.h"
#include "data/pendingchanges.h"
#include "data/persistencecontroller.h"
#include "data/recentlydeleted.h"
#include "data/storeschema.h"

#include <QtTest>
#include <sqlite3.h>

using namespace tivra::data;
using tivra::core::Error;
using tivra::core::Settings;

namespace {

// Gives -1 when the query yields no row, so a failed query is not taken for an empty table.
qint64 countRows(const QString& table) {
    auto statement = LSManager::shared().viewContext().query(QStringLiteral("SELECT count(*) FROM ") + table);
    return statement->next() ? statement->integer(0) : -1;
}

// Runs on the view context's own connection. A trigger made here becomes part of the store's
// schema, so it also acts on what the background writer does.
void exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(LSManager::shared().viewContext().handle(), sql, nullptr, nullptr, &message);
    QVERIFY2(rc == SQLITE_OK, message);
}

// Stores one folder and one note that belongs to it. Both inserts stay uncommitted until the
// single save at the end.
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
    // Opened without the create flag, so a wrong path is an error and does not quietly make a new
    // empty store.
    QCOMPARE(
        sqlite3_open_v2(LSManager::storePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    Error error;
    const bool indexed =
        NoteContentIndex::attach(db, &error) && NoteContentIndex::catchUp(db, {}, {}, &error);
    // Closed before the check, because a failing check returns at once and would leave the
    // connection open.
    sqlite3_close(db);
    QVERIFY2(indexed, qPrintable(error.localizedDescription()));
}

// The order matters where pending changes are collected entity by entity: folders come before
// notes.
const QStringList entities{"FolderListCD", "NoteListCD"};

/// Writes the store of the SQL dump `fixture` (tests/data/fixtures) at `path`, as the program
/// leaves its stores: with a write-ahead log, closed.
bool writeFixture(const QString& fixture, const QString& path) {
    QFile dump(QStringLiteral(TIVRA_STORE_FIXTURES "/%1.sql").arg(fixture));
    if (!dump.open(QIODevice::ReadOnly))
        return false;
    sqlite3* db = nullptr;
    // The steps stop at the first failure. The journal mode is set before the dump runs, so the
    // tables are written through the log.
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, dump.readAll().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // The close comes first in the condition so that it runs even after a failed step. Closing the
    // last connection also moves the log into the main file and removes it, which the byte
    // comparisons rely on.
    return sqlite3_close(db) == SQLITE_OK && ok;
}

// A file that cannot be opened gives a marker text, which keeps it apart from an empty one.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

/// Every table, index and trigger of the store with its SQL, by name.
QStringList layoutOf(sqlite3* db) {
    // Sorted by name, so two stores whose objects were made in a different order still compare
    // equal.
    tivra::core::Statement rows(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
    QStringList layout;
    while (rows.next())
        layout << rows.text(0) + ' ' + rows.text(1) + ": " + rows.text(2);
    return layout;
}

int versionOf(sqlite3* db) {
    int version = -1;
    Error error;
    // QVERIFY2 returns without a value when it fails, which a function returning int does not
    // allow, so it sits in a lambda of its own.
    [&] { QVERIFY2(StoreSchema::versionOf(db, &version, &error), qPrintable(error.description)); }();
    return version;
}

// `ok` means something only once `called` is set: both start as false, so a reset that never
// completed is told from a failed one by `called`. `error` is filled only on failure.
struct ResetOutcome {
    bool called = false;
    bool ok = false;
    std::optional<Error> error;
};

// The completion writes into the caller's outcome by reference, so the outcome must live until the
// wait below has ended.
void reset(ResetOutcome& outcome) {
    LSManager::shared().resetLocalStore([&](const tivra::core::Result<void>& result) {
        // Catches a completion that arrives twice while the wait is still running.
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
    void storesOfEveryEarlierLayoutOpenWithEveryRecord_data();
    void storesOfEveryEarlierLayoutOpenWithEveryRecord();
    void failedUpdateLeavesTheStoreAsItWasAndKeepsACopy();
    void failedUpdateOfAStoreInMemoryKeepsNoCopy();
    void storeOfANewerVersionIsLeftAsItIs_data();
    void storeOfANewerVersionIsLeftAsItIs();
    void storeUpToDateOpensWithoutAStep();
    void fileThatCannotBeWrittenOpensWhenItsLayoutIsComplete_data();
    void fileThatCannotBeWrittenOpensWhenItsLayoutIsComplete();

private:
    ProfileFixture m_profile;
};

// Only folders and notes are cleared. Settings keep what the previous test left, so tests that
// check them set their own values first.
void TestLocalStore::init() {
    exec("DELETE FROM FolderListCD; DELETE FROM NoteListCD;");
}

void TestLocalStore::cleanup() {
    // A trigger outlives the test that made it and would refuse writes in the next one. Only some
    // tests make it, hence IF EXISTS.
    exec("DROP TRIGGER IF EXISTS refuse;");
    // Drops changes that a test left unsaved, for example when a check failed between an insert
    // and its save.
    LSManager::shared().viewContext().rollback();
}

void TestLocalStore::storesOpenInTheProfile() {
    // Called only for its effect of opening a store; the result is not used.
    PersistenceController::shared();
    QVERIFY(QFileInfo::exists(m_profile.file("tivra_notes_cd.sqlite")));
    QVERIFY(QFileInfo::exists(m_profile.file("Tivra_Notes_mac.sqlite")));
    QCOMPARE(LSManager::shared().viewContext().entityNames(), QStringList({"FolderListCD", "NoteListCD"}));
    auto mode = LSManager::shared().viewContext().query("PRAGMA journal_mode");
    QVERIFY(mode->next());
    // With a write-ahead log, readers can go on while another connection writes, which the
    // background writer needs.
    QCOMPARE(mode->text(0), QString("wal"));
    // The same manager for every caller.
    QCOMPARE(&LSManager::shared(), &LSManager::shared());
}

void TestLocalStore::savedRowsReadBackWithAbsentAttributesEmpty() {
    fill();
    // All columns but the id are left out, so they hold NULL in the store.
    exec("INSERT INTO NoteListCD (id) VALUES ('bare')");

    // A second connection sees what a save committed.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(LSManager::storePath()), &other), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(other, "SELECT count(*) FROM NoteListCD", -1, &statement, nullptr);
    QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
    // Counts N1 and the bare row. Uncommitted rows would not be visible to this connection.
    QCOMPARE(sqlite3_column_int(statement, 0), 2);
    sqlite3_finalize(statement);
    sqlite3_close(other);

    auto rows = LSManager::shared().viewContext().query("SELECT " + NoteListCD::columns +
                                                        " FROM NoteListCD ORDER BY rowid");
    QVERIFY(rows->next());
    // fill gave the note the user "U", but the record read back has an empty string there: that
    // value does not come back from the row.
    QCOMPARE(NoteListCD::fromRow(*rows).toRecord(),
             (Note{"N1", "Hello", "2024-05-01 09:30:05 +0000", "<p>x</p>", "F1", ""}));
    QVERIFY(rows->next());
    // NULL columns are read as empty strings, so callers need not tell absent from empty.
    QCOMPARE(NoteListCD::fromRow(*rows).toRecord(), (Note{"bare", "", "", "", "", ""}));
    QVERIFY(!rows->next());
}

// A failed insert rolls back everything not yet saved on the context, not just its own row.
// Callers must therefore repeat earlier unsaved changes after an error.
void TestLocalStore::failedWriteLeavesNothingPending() {
    exec("CREATE TRIGGER refuse BEFORE INSERT ON NoteListCD WHEN NEW.id = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    StoreContext& context = LSManager::shared().viewContext();
    Error error;
    // This insert succeeds and stays unsaved, so the failing one below has something to take down
    // with it.
    QVERIFY(FolderListCD::fromRecord({"F1", "", "Pending", "d"}).insert(context, &error));
    QVERIFY(context.hasChanges());
    QVERIFY(!NoteListCD::fromRecord({"bad", "", "", "", "", ""}).insert(context, &error));
    QVERIFY2(error.description.contains("refused"), qPrintable(error.description));
    QVERIFY(!context.hasChanges());

    // A later, unrelated save commits only its own change.
    QVERIFY(NoteListCD::fromRecord({"good", "", "", "", "", ""}).insert(context, &error));
    QVERIFY(context.save(&error));
    // The folder inserted before the failure is gone, and the later save did not bring it back.
    QCOMPARE(countRows("FolderListCD"), 0);
    QCOMPARE(countRows("NoteListCD"), 1);
}

// Jobs that share one save stay independent: a failing job is undone alone, unlike the unsaved
// changes in failedWriteLeavesNothingPending.
void TestLocalStore::writerJobsSavedTogetherFailOneByOne() {
    exec("CREATE TRIGGER refuse BEFORE INSERT ON NoteListCD WHEN NEW.id = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    StoreContext& context = LSManager::shared().viewContext();
    // The first job holds the writer until the others are queued, so they run as one group.
    QSemaphore queued;
    QList<std::pair<QString, bool>> outcomes;
    const auto insert = [&](const QString& id) {
        // The job and its completion run after this lambda has returned, so the id is captured by
        // value.
        context.writeInBackground(
            [id](StoreContext& writer, Error* error) {
                return NoteListCD::fromRecord({id, "", "", "", "", ""}).insert(writer, error);
            },
            [&outcomes, id](const tivra::core::Result<void>& saved) {
                // True on the left only for a failure that names the trigger's message, so this
                // holds for "bad" alone and requires the other two to succeed.
                QCOMPARE(!saved.isSuccess() && saved.error().description.contains("refused"), id == "bad");
                outcomes.append({id, saved.isSuccess()});
            });
    };
    // Waits at most five seconds. If the semaphore were never released, the job would return false
    // and show up as a failed "wait", and the test would not hang.
    context.writeInBackground([&queued](StoreContext&, Error*) { return queued.tryAcquire(1, 5000); },
                              [&outcomes](const tivra::core::Result<void>& saved) {
                                  outcomes.append({"wait", saved.isSuccess()});
                              });
    insert("before");
    insert("bad");
    insert("after");
    queued.release();
    // All four completions must have run before the test ends, as they and the first job refer to
    // local variables.
    QTRY_COMPARE(outcomes.size(), 4);
    // Completions arrive in the order in which the jobs were queued, with the failed one in its
    // own place.
    QCOMPARE(outcomes, (QList<std::pair<QString, bool>>{
                           {"wait", true}, {"before", true}, {"bad", false}, {"after", true}}));
    // The failed job undid its own change only; the others are stored.
    auto rows = context.query("SELECT id FROM NoteListCD ORDER BY rowid");
    QStringList ids;
    while (rows->next())
        ids << rows->text(0);
    QCOMPARE(ids, (QStringList{"before", "after"}));
}

// With no rows to delete, a reset still succeeds and still clears the settings.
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
    // Fills the search tables first. Without this the checks for empty tables after the reset
    // would prove nothing, which is why the next line asks for more than zero words.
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
    // Clearing brings each setting back to its default, which is off for both sync and lock.
    QCOMPARE(Settings::shared().cloudSyncActive(), false);
    QCOMPARE(Settings::shared().boolValue(tivra::core::SettingsKey::isLockOn), false);
    // Also on disk, not only in memory.
    QSettings onDisk(m_profile.file("settings.ini"), QSettings::IniFormat);
    QVERIFY(onDisk.allKeys().isEmpty());
}

// The reset deletes folders first, then notes, and clears the settings last. An error at one step
// ends it without undoing the earlier ones.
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
    // The folders are already deleted when the notes are refused, and they stay deleted.
    QCOMPARE(countRows("FolderListCD"), 0);
    QCOMPARE(countRows("NoteListCD"), 1);
    // The settings are untouched, so after a failed reset the user is still known and sync is
    // still on.
    QCOMPARE(Settings::shared().userID(), QString("someone"));
    QCOMPARE(Settings::shared().cloudSyncActive(), true);
}

void TestLocalStore::storeFoundDamagedRefusesEveryWrite() {
    QTemporaryDir directory;
    const QString path = directory.filePath("refusing.sqlite");
    Error error;
    auto context = StoreContext::open(path, &StoreSchema::notes(), {"FolderListCD", "NoteListCD"}, &error);
    QVERIFY2(context, qPrintable(error.description));
    // The writer is started separately from opening; the background job further down goes to it.
    QVERIFY(context->startWriter(&StoreSchema::notes(), &error));
    QVERIFY(context->write("INSERT INTO FolderListCD (id) VALUES ('kept')", {}, &error) &&
            context->save(&error));
    // The store is really in order, so every refusal below comes from refuseWrites and not from
    // SQLite.
    QVERIFY(context->checkIntegrity(&error));

    // Built by hand with SQLite's own code for a corrupt file, which isDamage recognises.
    const Error damage{"SQLite", SQLITE_CORRUPT, "The store failed its integrity check: page 9", {}};
    context->refuseWrites(damage);
    QVERIFY(context->refusesWrites());
    Error refused;
    QVERIFY(!context->write("INSERT INTO FolderListCD (id) VALUES ('lost')", {}, &refused));
    // A refused write hands back the error given to refuseWrites, so the user sees the original
    // damage and not a follow-up failure.
    QCOMPARE(refused.description, damage.description);
    QVERIFY(StoreContext::isDamage(refused));
    QVERIFY(!context->batchDelete("FolderListCD", &refused));
    // Tells a job that was never started from one that ran and failed. The completion must still
    // arrive, with a failure, or a caller would wait forever.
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
    auto reader = StoreContext::open(path, &StoreSchema::notes(), {"FolderListCD", "NoteListCD"}, &error,
                                     StoreContext::Access::ReadOnly);
    QVERIFY(reader);
    // Joins all ids into one text. If the second insert had got through, it would read
    // "kept,lost"; if the delete had, the value would be absent.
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
    // An extended code carries the plain one in its low byte: SQLITE_READONLY_DBMOVED is 1032, and
    // 1032 modulo 256 is 8, SQLITE_READONLY. It therefore gets the same wording as the row above.
    QTest::newRow("read-only file system")
        << "SQLite" << SQLITE_READONLY_DBMOVED << "the notes store cannot be written";
    // Also an extended code, but it has a text of its own, since a failed write often means a full
    // disk.
    QTest::newRow("write error") << "SQLite" << SQLITE_IOERR_WRITE
                                 << "the disk could not be written (it may be full)";
    QTest::newRow("damaged") << "SQLite" << SQLITE_CORRUPT << "the notes store is damaged";
    // Codes without a wording of their own pass SQLite's message through.
    QTest::newRow("busy") << "SQLite" << SQLITE_BUSY << "what SQLite said";
    // The number equals SQLITE_FULL, but the domain is not SQLite, so it must not be read as a
    // full disk.
    QTest::newRow("another component") << "NotesLSManager" << SQLITE_FULL << "what SQLite said";
}

void TestLocalStore::writeFailuresAreNamedForTheUser() {
    QFETCH(QString, domain);
    QFETCH(int, code);
    QFETCH(QString, named);
    QCOMPARE(StoreContext::describeWriteFailure(Error{domain, code, "what SQLite said", {}}), named);
}

void TestLocalStore::storesOfEveryEarlierLayoutOpenWithEveryRecord_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("pending");
    // Each entry is entity, record id and sequence. The numbers jump from 5 to 7, so they must be
    // carried over as they are and not counted anew.
    const QStringList pending{"FolderListCD AAD38E29-F031-4689-BCBE-CD6428D610DB 1",
                              "FolderListCD 6EEE492B-E77E-4E87-A015-A16D7774B80C 2",
                              "NoteListCD 9CD5CF28-E35B-4EA8-9313-E3E790B341C6 3",
                              "NoteListCD CA18F4F1-E2BE-4DEB-9211-8FED7CD1052D 4",
                              "NoteListCD F5FE8319-3BD7-4AE5-85C6-9664F442C5B1 5",
                              "NoteListCD B6806E40-6D79-4FE6-A8D1-1161DA9508C7 7"};
    // This is the note of the last pending entry: it is gone from the notes but still has a change
    // waiting for the cloud.
    const QStringList deleted{"B6806E40-6D79-4FE6-A8D1-1161DA9508C7 Herbs"};
    // Before Recently Deleted, the deleted note was gone for good; before the pending changes,
    // nothing was waiting for the cloud.
    QTest::newRow("1 folders and notes")
        << "unversioned-1-folders-and-notes" << QStringList() << QStringList();
    QTest::newRow("2 change log") << "unversioned-2-change-log" << QStringList() << QStringList();
    QTest::newRow("3 pending changes") << "unversioned-3-pending-changes" << QStringList() << pending;
    QTest::newRow("4 previews") << "unversioned-4-previews" << QStringList() << pending;
    QTest::newRow("5 content index") << "unversioned-5-content-index" << QStringList() << pending;
    // The first layout that can hold deleted notes, so from here on Herbs is expected back.
    QTest::newRow("6 recently deleted") << "unversioned-6-recently-deleted" << deleted << pending;
    QTest::newRow("7 opened documents") << "unversioned-7-opened-documents" << deleted << pending;
    QTest::newRow("8 newest index") << "unversioned-8-newest-index" << deleted << pending;
    QTest::newRow("9 word pairs") << "unversioned-9-word-pairs" << deleted << pending;
}

void TestLocalStore::storesOfEveryEarlierLayoutOpenWithEveryRecord() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, pending);
    QTemporaryDir directory;
    const QString path = directory.filePath("tivra_notes_cd.sqlite");
    QVERIFY(writeFixture(fixture, path));
    Error error;
    // A store made from nothing serves as the model, so this test needs no list of tables to be
    // kept up with the schema.
    auto fresh =
        StoreContext::open(directory.filePath("fresh.sqlite"), &StoreSchema::notes(), entities, &error);
    QVERIFY2(fresh, qPrintable(error.description));

    auto context = StoreContext::open(path, &StoreSchema::notes(), entities, &error);
    QVERIFY2(context, qPrintable(error.description));
    // The dumps carry no version, so opening one has to run the steps it lacks and then record the
    // newest version.
    QCOMPARE(versionOf(context->handle()), StoreSchema::notes().currentVersion());
    // The layout a new store gets, every table, index and trigger.
    QCOMPARE(layoutOf(context->handle()), layoutOf(fresh->handle()));

    // Every record is found as the program reads it.
    QList<tivra::data::FolderModel> folders;
    QVERIFY(FolderLSManager::readAllStored(*context, &folders, &error));
    QStringList folderNames;
    for (const auto& folder : std::as_const(folders))
        folderNames << folder.id + ' ' + folder.name;
    QCOMPARE(folderNames, (QStringList{"AAD38E29-F031-4689-BCBE-CD6428D610DB Work",
                                       "6EEE492B-E77E-4E87-A015-A16D7774B80C Trips"}));
    NoteChanges notes;
    QVERIFY(NotesLSManager::readAllStored(*context, &notes, &error));
    QStringList noteTitles;
    for (const StoredNote& stored : std::as_const(notes.notes))
        noteTitles << stored.note.id + ' ' + stored.note.title + ' ' + stored.note.folderId;
    // Each string starts with the id, so sorting makes the check independent of the order in which
    // notes are read.
    noteTitles.sort();
    // The last note names quick_notes, which is not among the folders read above. Such a note must
    // not be lost.
    QCOMPARE(
        noteTitles,
        (QStringList{"9CD5CF28-E35B-4EA8-9313-E3E790B341C6 Budget AAD38E29-F031-4689-BCBE-CD6428D610DB",
                     "CA18F4F1-E2BE-4DEB-9211-8FED7CD1052D Packing list 6EEE492B-E77E-4E87-A015-A16D7774B80C",
                     "F5FE8319-3BD7-4AE5-85C6-9664F442C5B1 Plumber quick_notes"}));
    // Built on this store's context; the shared object would read the profile's store instead.
    RecentlyDeleted trash(*context);
    std::optional<tivra::core::Result<QList<DeletedNote>>> kept;
    trash.fetchAll([&kept](const tivra::core::Result<QList<DeletedNote>>& result) { kept = result; });
    QTRY_VERIFY(kept.has_value());
    QVERIFY(kept->isSuccess());
    QStringList deletedNotes;
    for (const DeletedNote& note : kept->value())
        deletedNotes << note.note.id + ' ' + note.note.title;
    QCOMPARE(deletedNotes, deleted);
    PendingChanges changes(*context);
    QStringList waiting;
    // waiting answers for one entity at a time, so the list is sorted by sequence only within
    // folders and within notes.
    for (const QString& entity : entities) {
        for (const PendingChange& change : changes.waiting(entity))
            waiting << entity + ' ' + change.recordId + ' ' + QString::number(change.sequence);
    }
    QCOMPARE(waiting, pending);

    // The content search finds the notes' words.
    sqlite3* searching = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &searching, SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    QList<NoteSearchHit> hits;
    // Stops at the first failing step, so `error` describes that one. catchUp must come before the
    // search, since the oldest layouts have no index at all and their words are gathered here.
    const bool searched = NoteContentIndex::attach(searching, &error) &&
                          NoteContentIndex::catchUp(searching, {}, {}, &error) &&
                          NoteContentIndex::search(searching, "lisbon", &hits, &error);
    sqlite3_close(searching);
    QVERIFY2(searched, qPrintable(error.description));
    // The word is in neither title nor folder of the Budget note, so the hit comes from its
    // content.
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits.first().id, QString("9CD5CF28-E35B-4EA8-9313-E3E790B341C6"));
}

void TestLocalStore::failedUpdateLeavesTheStoreAsItWasAndKeepsACopy() {
    QTemporaryDir directory;
    const QString path = directory.filePath("tivra_notes_cd.sqlite");
    // A store whose first step cannot succeed: the step asks for a column that this store does not
    // have.
    QVERIFY(writeFixture("fails-step-1", path));
    // Taken before the open, as the later comparison must show that even a failed attempt left no
    // trace.
    const QByteArray before = bytesOf(path);

    Error error;
    QVERIFY(!StoreContext::open(path, &StoreSchema::notes(), entities, &error));
    QVERIFY2(
        error.description.contains("could not be opened: it could not be brought from version 0 to 1: step 1 "
                                   "failed (no such column: deletedAt); it is left as it was; a copy"),
        qPrintable(error.description));
    // A failed step is no sign of a corrupt file, so it must not be reported as one.
    QVERIFY(!StoreContext::isDamage(error));
    // Byte for byte, and no journal left beside it.
    QCOMPARE(bytesOf(path), before);
    QVERIFY(!QFileInfo::exists(path + "-wal"));
    // Matched by a pattern because the end of the copy's name is not fixed. There must be exactly
    // one.
    const QStringList copies = QDir(directory.path()).entryList({"tivra_notes_cd.sqlite.update-failed-*"});
    QCOMPARE(copies.size(), 1);
    const QString copy = directory.filePath(copies.first());
    QVERIFY2(error.description.endsWith("a copy of it is kept as " + copy), qPrintable(error.description));
    // The copy holds the user's notes, so neither the group nor others may read it. The mask
    // leaves only those two bits, and both must be off.
    QCOMPARE(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // The copy holds every record, as the store does.
    auto kept =
        StoreContext::open(copy, &StoreSchema::notes(), entities, &error, StoreContext::Access::ReadOnly);
    QVERIFY2(kept, qPrintable(error.description));
    QCOMPARE(versionOf(kept->handle()), 0);
    // One row answers for four tables: 3 notes, 2 folders, 6 pending changes and the title of the
    // one deleted note.
    auto count = kept->query("SELECT (SELECT count(*) FROM NoteListCD), (SELECT count(*) FROM FolderListCD),"
                             " (SELECT count(*) FROM CloudPendingChange), (SELECT group_concat(title) FROM "
                             "RecentlyDeletedNote)");
    QVERIFY(count->next());
    QCOMPARE(count->integer(0), 3);
    QCOMPARE(count->integer(1), 2);
    QCOMPARE(count->integer(2), 6);
    QCOMPARE(count->text(3), QString("Herbs"));
}

void TestLocalStore::failedUpdateOfAStoreInMemoryKeepsNoCopy() {
    // The first statement succeeds and the second fails, so the step breaks off halfway.
    const StoreSchema failing({{1, "CREATE TABLE Made (x); SELECT * FROM Missing;"}});
    Error error;
    QVERIFY(!StoreContext::open(":memory:", &failing, {"Made"}, &error));
    // The message ends with "left as it was" and names no copy, as there is no file that could be
    // copied.
    QVERIFY2(
        error.description.endsWith("could not be opened: it could not be brought from version 0 to 1: step 1 "
                                   "failed (no such table: Missing); it is left as it was"),
        qPrintable(error.description));
    // Nor may a file with the literal name :memory: appear in the working directory.
    QVERIFY(QDir().entryList({":memory:*"}).isEmpty());
}

void TestLocalStore::storeOfANewerVersionIsLeftAsItIs_data() {
    QTest::addColumn<QString>("opening");
    QTest::newRow("read-write") << "read-write";
    QTest::newRow("read-only") << "read-only";
    // The content search works on a plain connection of its own, without StoreContext, so it has
    // to make the version check itself.
    QTest::newRow("content search") << "search";
}

void TestLocalStore::storeOfANewerVersionIsLeftAsItIs() {
    QFETCH(QString, opening);
    QTemporaryDir directory;
    const QString path = directory.filePath("tivra_notes_cd.sqlite");
    QVERIFY(writeFixture("unversioned-9-word-pairs", path));
    // One above the newest known version, whatever that is, so the test stays right when a step is
    // added.
    const int newer = StoreSchema::notes().currentVersion() + 1;
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, qPrintable(QString("PRAGMA user_version = %1").arg(newer)), nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        // Must be closed before the bytes are read: until then the new version may still be only
        // in the log beside the file.
        sqlite3_close(db);
    }
    const QByteArray before = bytesOf(path);

    Error error;
    if (opening == "search") {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        QVERIFY(!NoteContentIndex::attach(db, &error));
        sqlite3_close(db);
    } else {
        // Both kinds of access must refuse, since even reading an unknown layout could give wrong
        // records.
        QVERIFY(!StoreContext::open(path, &StoreSchema::notes(), entities, &error,
                                    opening == "read-only" ? StoreContext::Access::ReadOnly
                                                           : StoreContext::Access::ReadWrite));
    }
    QVERIFY2(error.description.contains(QString("it was written by a newer version of Tivra Note (its layout "
                                                "is version %1; this version knows layouts up to %2) and is "
                                                "left as it is")
                                            .arg(newer)
                                            .arg(newer - 1)),
             qPrintable(error.description));
    // The store is whole, only too new, so it must not be treated as damaged.
    QVERIFY(!StoreContext::isDamage(error));
    QCOMPARE(bytesOf(path), before);
    QVERIFY(!QFileInfo::exists(path + "-wal"));
    // Unlike a failed step, a newer version leaves no copy behind, because nothing was attempted.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files), QStringList{"tivra_notes_cd.sqlite"});
}

void TestLocalStore::storeUpToDateOpensWithoutAStep() {
    QTemporaryDir directory;
    const QString path = directory.filePath("tivra_notes_cd.sqlite");
    Error error;
    // The context returned here is dropped at the end of the statement, which closes the store
    // before its bytes are read.
    QVERIFY(StoreContext::open(path, &StoreSchema::notes(), entities, &error));
    const QByteArray made = bytesOf(path);
    QVERIFY(StoreContext::open(path, &StoreSchema::notes(), entities, &error));
    // Nothing was written in it.
    QCOMPARE(bytesOf(path), made);

    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // Starts at -1, so the 0 checked below must have been written by bringUpToDate.
    int steps = -1;
    QVERIFY(StoreSchema::notes().bringUpToDate(db, &error, &steps));
    QCOMPARE(steps, 0);
    QCOMPARE(versionOf(db), StoreSchema::notes().currentVersion());
    sqlite3_close(db);
    // A new store runs every step once.
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    QVERIFY(StoreSchema::notes().bringUpToDate(db, &error, &steps));
    // Each version has one step, so a new store runs as many steps as the current version's
    // number.
    QCOMPARE(steps, StoreSchema::notes().currentVersion());
    sqlite3_close(db);
}

void TestLocalStore::fileThatCannotBeWrittenOpensWhenItsLayoutIsComplete_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("opens");
    // The last layout before versions is complete: nothing needs writing.
    QTest::newRow("complete layout") << "unversioned-9-word-pairs" << true;
    // This layout lacks later steps, which would have to be written, so the store cannot open.
    QTest::newRow("older layout") << "unversioned-6-recently-deleted" << false;
}

void TestLocalStore::fileThatCannotBeWrittenOpensWhenItsLayoutIsComplete() {
    QFETCH(QString, fixture);
    QFETCH(bool, opens);
    QTemporaryDir directory;
    const QString path = directory.filePath("tivra_notes_cd.sqlite");
    QVERIFY(writeFixture(fixture, path));
    const QByteArray before = bytesOf(path);
    sqlite3* db = nullptr;
    // A read-only connection stands for a file that cannot be written: any step fails in SQLite
    // itself.
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    Error error;
    // Both stores report version 0, so the version alone cannot decide. bringUpToDate has to
    // accept a complete layout even when it cannot record the version.
    QCOMPARE(StoreSchema::notes().bringUpToDate(db, &error), opens);
    if (!opens)
        QVERIFY2(error.description.contains("readonly"), qPrintable(error.description));
    // Holds for both rows: the complete layout is accepted without its version being raised, and
    // the older one is left as it was.
    QCOMPARE(versionOf(db), 0);
    sqlite3_close(db);
    QCOMPARE(bytesOf(path), before);
}

QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_localstore.moc"

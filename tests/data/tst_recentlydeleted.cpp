/*
 * Runs deletion, restoring, purging and resetting of notes against a real store in a test profile,
 * then compares the tables, the content index, Recently Deleted and the announced changes. Free
 * helpers wrap the asynchronous calls in perform, which hands back an outcome that the tests read
 * at once. The managers, the settings and the clock are shared by the whole process, so init
 * empties the tables and sets a known state before each test, and cleanup takes the cloud store
 * and the fixed clock out again. Time comes from a clock the tests set, so expiry is checked
 * without waiting.
 */
#include "common/profilefixture.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/notecontentsearch.h"
#include "data/noteslsmanager.h"
#include "data/recentlydeleted.h"
#include "repositoryharness.h"

#include <QtTest>

using namespace tivra::data;
using tivra::core::Result;
using tivra::core::Settings;

namespace {

// Whole seconds in UTC, so the stored text can be compared exactly: it comes out as "2025-03-01
// 08:00:00 +0000".
const QDateTime deletedAt = QDateTime(QDate(2025, 3, 1), QTime(8, 0, 0), Qt::UTC);

Outcome<bool> add(const Note& note, bool sync) {
    return perform<bool>([&](auto done) { NotesLSManager::shared().addNote(note, sync, done); });
}
// deleteNote takes its completion before the flag, the reverse of addNote and restoreNote.
Outcome<bool> remove(const Note& note, bool sync) {
    return perform<bool>([&](auto done) { NotesLSManager::shared().deleteNote(note, done, sync); });
}
Outcome<Note> restore(const QString& id, bool sync) {
    return perform<Note>([&](auto done) { NotesLSManager::shared().restoreNote(id, sync, done); });
}
Outcome<bool> deleteNow(const QString& id) {
    return perform<bool>([&](auto done) { RecentlyDeleted::shared().deleteNow(id, done); });
}
QList<DeletedNote> trash() {
    const auto outcome =
        perform<QList<DeletedNote>>([](auto done) { RecentlyDeleted::shared().fetchAll(done); });
    // QVERIFY leaves the enclosing function with a plain return, which a function with a result
    // cannot have. The void lambda gives it a place to return from, so the failure is recorded but
    // this function goes on and must check the outcome again.
    [&] { QVERIFY(outcome.result && outcome.result->isSuccess()); }();
    return outcome.result && outcome.result->isSuccess() ? outcome.result->value() : QList<DeletedNote>();
}
QList<Note> storedNotes() {
    const auto outcome =
        perform<QList<Note>>([](auto done) { NotesLSManager::shared().fetchAllNotes(done); });
    [&] { QVERIFY(outcome.result && outcome.result->isSuccess()); }();
    return outcome.result && outcome.result->isSuccess() ? outcome.result->value() : QList<Note>();
}
// A failed check leaves just this helper: the calling test is marked as failed but still runs on.
void storeFolder(const QString& id) {
    tivra::core::Error error;
    QVERIFY(FolderListCD::fromRecord(FolderModel{id, {}, "Work", "2024-01-01T00:00:00Z"})
                .insert(LSManager::shared().viewContext(), &error));
    QVERIFY(LSManager::shared().viewContext().save(&error));
}
/// The ids of the notes whose words contain `query`, through the content index.
QStringList contentMatches(const QString& query) {
    NoteContentSearch search(LSManager::storePath());
    // Stays empty until the completion runs, which tells "no answer yet" from an answer that is a
    // failure.
    std::optional<Result<QList<NoteSearchHit>>> outcome;
    search.search(query, [&outcome](const auto& result) { outcome = result; });
    // The wait keeps the event loop running so that the answer can arrive. On a timeout the lambda
    // alone is left, and the list returned is empty.
    [&] { QTRY_VERIFY(outcome.has_value()); }();
    QStringList ids;
    if (outcome && outcome->isSuccess()) {
        for (const NoteSearchHit& hit : outcome->value())
            ids << hit.id;
    }
    return ids;
}
// Keeps the order fetchAll gives. The purge test relies on it: N2, deleted after N1, comes first.
QStringList trashIds() {
    QStringList ids;
    for (const DeletedNote& note : trash())
        ids << note.note.id;
    return ids;
}
// The lambda holds its own copy of the time, so the clock stands still until it is set again and
// does not depend on the caller's temporary.
void setClock(const QDateTime& now) {
    RecentlyDeleted::setClock([now] { return now; });
}

} // namespace

// Qt Test runs init and cleanup around each data row as well, so rows that reuse the id N1 do not
// meet each other's notes.
class TestRecentlyDeleted : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deleteKeepsTheNoteAndRestoreBringsItBack_data();
    void deleteKeepsTheNoteAndRestoreBringsItBack();
    void userRestoreIsSentAsTheNotesDocument();
    void expiredNotesArePurged_data();
    void expiredNotesArePurged();
    void deleteNowAndDeleteAllRemoveForGood();
    void unknownOrStoredIdsAreRefused();
    void aNoteStoredAgainLeavesRecentlyDeleted();
    void resetEmptiesRecentlyDeleted();

private:
    // Lives as long as the test object, so all tests work in one profile and init has to empty the
    // tables.
    ProfileFixture m_profile;
    // The manager is given a plain pointer to this member. It is therefore reset by assignment,
    // which keeps its address, and cleanup withdraws the pointer after each test.
    RecordingCloudStore m_cloud;
};

void TestRecentlyDeleted::init() {
    // Pending cloud changes go too, or one left by an earlier test would turn up in
    // pendingChanges.
    execSql("DELETE FROM FolderListCD; DELETE FROM NoteListCD; DELETE FROM CloudPendingChange;"
            " DELETE FROM RecentlyDeletedNote;");
    // A fresh store drops what earlier tests recorded, such as the sendRequests count that one
    // test expects to be exactly 1.
    m_cloud = RecordingCloudStore();
    NotesLSManager::shared().setCloudStore(&m_cloud);
    Settings::shared().setCloudSyncActive(false);
    setClock(deletedAt);
}

void TestRecentlyDeleted::cleanup() {
    NotesLSManager::shared().setCloudStore(nullptr);
    RecentlyDeleted::setClock({});
}

void TestRecentlyDeleted::deleteKeepsTheNoteAndRestoreBringsItBack_data() {
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<bool>("folderStored");
    QTest::addColumn<bool>("byUser");
    // The folder the note must come back in. F1 without a folder row falls back to quick_notes,
    // while quick_notes itself needs no row.
    QTest::addColumn<QString>("restoredInto");
    QTest::newRow("folder still there") << "F1" << true << true << "F1";
    QTest::newRow("folder gone") << "F1" << false << true << "quick_notes";
    QTest::newRow("quick notes") << "quick_notes" << false << true << "quick_notes";
    // The cloud listener removes a note deleted on another machine: it is kept here too.
    QTest::newRow("removed by the listener") << "F1" << true << false << "F1";
}

void TestRecentlyDeleted::deleteKeepsTheNoteAndRestoreBringsItBack() {
    QFETCH(QString, folderId);
    QFETCH(bool, folderStored);
    QFETCH(bool, byUser);
    QFETCH(QString, restoredInto);
    // In the "folder gone" row the folder is never stored, so at the time of the restore there is
    // no F1 to return to.
    if (folderStored)
        storeFolder(folderId);
    const Note note{
        "N1",     "Plum cake", "2024-05-01 09:30:05 +0000", "<p>Soak the <b>raisins</b> overnight</p>",
        folderId, "U1"};
    QVERIFY(add(note, false).result->isSuccess());
    // A second note that stays put. The counts after the deletion must be 1 and not 0, which shows
    // that just N1 was taken out.
    QVERIFY(add(Note{"N2", "Other", "2024-05-02 09:30:05 +0000", "<p>other words</p>", folderId, "U1"}, false)
                .result->isSuccess());
    // Shows that the word is found before the deletion; without this, the empty match afterwards
    // would prove nothing.
    QCOMPARE(contentMatches("raisins"), QStringList{"N1"});

    // Created after the notes are added, so that the names checked below come from the deletion.
    AnnouncedChanges announced;
    QVERIFY(remove(note, byUser).result->isSuccess());
    QVERIFY(announced.names.contains("recentlyDeletedChanged"));
    QVERIFY(announced.names.contains("notesRemoved"));
    // Gone from the notes, their previews and the content index; kept whole in Recently Deleted.
    QCOMPARE(storedNotes().size(), 1);
    QCOMPARE(column("NoteListPreview", "count(*)"), QStringList{"1"});
    QVERIFY(contentMatches("raisins").isEmpty());
    const QList<DeletedNote> kept = trash();
    QCOMPARE(kept.size(), 1);
    // The list entry has a shortened text in place of the content: tags dropped, spaces turned
    // into underscores, ten characters and then dots, so "Soak the raisins overnight" gives
    // "Soak_the_r...". The extra parentheses keep the commas in the braces from splitting the
    // macro's arguments.
    QCOMPARE(kept.first().note,
             (NoteListItem{"N1", "Plum cake", note.createdDate, folderId, "Soak_the_r..."}));
    QCOMPARE(kept.first().deletedDate, QString("2025-03-01 08:00:00 +0000"));
    std::optional<Note> read;
    QString deletedDate;
    tivra::core::Error error;
    // The list entry holds just the shortened text, so the full content is read on its own to show
    // that nothing was lost.
    QVERIFY(RecentlyDeleted::shared().readNote("N1", &read, &deletedDate, &error));
    QCOMPARE(read->content, note.content);

    // The deletion already announced recentlyDeletedChanged; without clearing, the check below
    // would pass even if the restore announced nothing.
    announced.names.clear();
    const auto restored = restore("N1", true);
    QVERIFY(restored.result->isSuccess());
    // A restore that goes ahead answers after the call has returned, whereas an unknown id is
    // answered within it, as unknownOrStoredIdsAreRefused checks.
    QVERIFY(!restored.calledInsidePerform);
    // The note was added with the user id "U1" but comes back with an empty one; apart from that,
    // just the folder may differ.
    const Note expected{"N1", "Plum cake", note.createdDate, note.content, restoredInto, ""};
    QCOMPARE(restored.result->value(), expected);
    QVERIFY(storedNotes().contains(expected));
    QVERIFY(announced.names.contains("recentlyDeletedChanged"));
    QVERIFY(announced.names.contains("notesAdded"));
    QVERIFY(trash().isEmpty());
    QCOMPARE(column("NoteListPreview", "count(*)"), QStringList{"2"});
    QCOMPARE(contentMatches("raisins"), QStringList{"N1"});
}

void TestRecentlyDeleted::userRestoreIsSentAsTheNotesDocument() {
    // Switched on before the note is added, so the empty pending list further down is due to the
    // false flags and not to sync being off.
    Settings::shared().setCloudSyncActive(true);
    const Note note{"N1", "Plum cake", "2024-05-01 09:30:05 +0000", "<p>x</p>", "quick_notes", "U1"};
    QVERIFY(add(note, false).result->isSuccess());
    QVERIFY(remove(note, false).result->isSuccess());
    QVERIFY(pendingChanges().isEmpty());

    QVERIFY(restore("N1", true).result->isSuccess());
    QCOMPARE(pendingChanges(), QStringList{"upsert:N1"});
    QCOMPARE(m_cloud.sendRequests, 1);
}

void TestRecentlyDeleted::expiredNotesArePurged_data() {
    // Values must have exactly the column's type, so the rows cast to qint64; a plain int would be
    // refused by Qt Test.
    QTest::addColumn<qint64>("secondsLater");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a day later") << qint64(86400) << true;
    // The limit is inclusive: 30 * 86400 = 2,592,000 seconds is still kept, and 2,592,001 is
    // purged.
    QTest::newRow("30 days later") << qint64(30) * 86400 << true;
    QTest::newRow("30 days and a second later") << qint64(30) * 86400 + 1 << false;
    QTest::newRow("a year later") << qint64(365) * 86400 << false;
}

void TestRecentlyDeleted::expiredNotesArePurged() {
    QFETCH(qint64, secondsLater);
    QFETCH(bool, kept);
    const Note note{"N1", "Old", "2024-05-01 09:30:05 +0000", "<p>x</p>", "quick_notes", ""};
    QVERIFY(add(note, false).result->isSuccess());
    QVERIFY(remove(note, true).result->isSuccess());
    // One deleted later is never older than the first.
    setClock(deletedAt.addSecs(secondsLater - 1));
    // Deleted one second before the purge, so it survives in each row while N1 has the full age of
    // secondsLater.
    const Note later{"N2", "Later", "2024-05-01 09:30:05 +0000", "<p>y</p>", "quick_notes", ""};
    QVERIFY(add(later, false).result->isSuccess());
    QVERIFY(remove(later, true).result->isSuccess());

    setClock(deletedAt.addSecs(secondsLater));
    AnnouncedChanges announced;
    // Starts at -1 so that the comparison with 0 shows the count is written even when nothing
    // expires.
    int removed = -1;
    tivra::core::Error error;
    QVERIFY(RecentlyDeleted::shared().purgeExpired(&removed, &error));
    QCOMPARE(removed, kept ? 0 : 1);
    QCOMPARE(trashIds(), kept ? (QStringList{"N2", "N1"}) : QStringList{"N2"});
    // A purge that removes nothing must not announce a change.
    QCOMPARE(announced.names.contains("recentlyDeletedChanged"), !kept);
}

void TestRecentlyDeleted::deleteNowAndDeleteAllRemoveForGood() {
    for (const QString& id : {"A", "B", "C"}) {
        const Note note{id, id, "2024-05-01 09:30:05 +0000", "<p>x</p>", "quick_notes", ""};
        QVERIFY(add(note, false).result->isSuccess());
        QVERIFY(remove(note, true).result->isSuccess());
    }
    AnnouncedChanges announced;
    QVERIFY(deleteNow("B").result->isSuccess());
    // The whole list is compared: the note left the stored notes earlier, so notesRemoved must not
    // be announced a second time.
    QCOMPARE(announced.names, QStringList{"recentlyDeletedChanged"});
    QCOMPARE(trashIds().size(), 2);
    QVERIFY(!trashIds().contains("B"));
    QVERIFY(storedNotes().isEmpty());

    QVERIFY(perform<bool>([](auto done) { RecentlyDeleted::shared().deleteAll(done); }).result->isSuccess());
    QVERIFY(trash().isEmpty());
}

void TestRecentlyDeleted::unknownOrStoredIdsAreRefused() {
    const auto unknownRestore = restore("nope", true);
    QCOMPARE(unknownRestore.result->error().domain, QString("RecentlyDeleted"));
    QVERIFY(unknownRestore.calledInsidePerform);
    QCOMPARE(deleteNow("nope").result->error().domain, QString("RecentlyDeleted"));

    // A note stored again behind the repository's back is not stored twice.
    const Note note{"N1", "One", "2024-05-01 09:30:05 +0000", "<p>x</p>", "quick_notes", ""};
    QVERIFY(add(note, false).result->isSuccess());
    QVERIFY(remove(note, true).result->isSuccess());
    // Written by SQL because addNote would take N1 out of Recently Deleted, as
    // aNoteStoredAgainLeavesRecentlyDeleted shows, and the clash could not arise.
    execSql("INSERT INTO NoteListCD (id, title) VALUES ('N1', 'Again');");
    const auto restored = restore("N1", true);
    // This refusal carries the note store's domain, not that of Recently Deleted. Both sides must
    // stay as they were: N1 is still kept, and one row is stored.
    QCOMPARE(restored.result->error().domain, QString("NotesLSManager"));
    QCOMPARE(trashIds(), QStringList{"N1"});
    QCOMPARE(storedNotes().size(), 1);
}

void TestRecentlyDeleted::aNoteStoredAgainLeavesRecentlyDeleted() {
    // As when another machine restores a note and the listener adds it here.
    const Note note{"N1", "One", "2024-05-01 09:30:05 +0000", "<p>x</p>", "quick_notes", ""};
    QVERIFY(add(note, false).result->isSuccess());
    QVERIFY(remove(note, false).result->isSuccess());
    AnnouncedChanges announced;
    // No restore is asked for: storing a note with the same id is enough to take it out of
    // Recently Deleted and announce that.
    QVERIFY(add(note, false).result->isSuccess());
    QVERIFY(trash().isEmpty());
    QVERIFY(announced.names.contains("recentlyDeletedChanged"));
}

void TestRecentlyDeleted::resetEmptiesRecentlyDeleted() {
    const Note note{"N1", "One", "2024-05-01 09:30:05 +0000", "<p>x</p>", "quick_notes", ""};
    QVERIFY(add(note, false).result->isSuccess());
    QVERIFY(remove(note, true).result->isSuccess());
    bool done = false;
    bool succeeded = false;
    // The completion writes to locals by reference. It sets done last, so succeeded already has
    // its value when the wait ends.
    LSManager::shared().resetLocalStore([&](const Result<void>& result) {
        succeeded = result.isSuccess();
        done = true;
    });
    QTRY_VERIFY(done);
    QVERIFY(succeeded);
    QVERIFY(trash().isEmpty());
}

// Nothing here needs a window, so a core application is enough; it still supplies the event loop
// the asynchronous calls need.
QTEST_GUILESS_MAIN(TestRecentlyDeleted)
#include "tst_recentlydeleted.moc"

/*
 * Runs the note repository, NotesLSManager, against a real SQLite store and checks what callers
 * and other connections can observe. A test usually seeds rows, calls the manager through small
 * helpers that turn its callbacks into an Outcome, then compares the result with raw table
 * columns, announcements and pending cloud changes. A second group keeps a SortedNotes mirror up
 * to date from change sequences and compares it with a list built from a full read. The manager,
 * the store and the settings are shared singletons, so init() empties the tables and resets the
 * cloud recorder and the sync setting before a test starts.
 */
#include "common/profilefixture.h"
#include "common/storeelsewhere.h"
#include "core/settings.h"
#include "data/newestfirst.h"
#include "data/notelistcd.h"
#include "data/notepreview.h"
#include "data/noteslsmanager.h"
#include "data/sortednotes.h"
#include "repositoryharness.h"

#include <QtTest>

using namespace tivra::data;
using tivra::core::Result;
using tivra::core::Settings;

namespace {

// The usual seed note. Its content "<p>old</p>" is what tests look for when a write must leave the
// stored row alone. The owner "U1" does not come back from a read, so expected values built from
// this note have an empty last field.
const Note hello{"N1", "Hello", "2024-05-01 09:30:05 +0000", "<p>old</p>", "F1", "U1"};

// The write helpers hand perform() a lambda that starts the call with the `done` callback it is
// given. The Outcome that comes back carries the result, the number of calls and whether the
// completion ran inside the call.
Outcome<bool> add(const Note& note, bool sync) {
    return perform<bool>([&](auto done) { NotesLSManager::shared().addNote(note, sync, done); });
}
Outcome<bool> update(const Note& note, bool sync) {
    return perform<bool>([&](auto done) { NotesLSManager::shared().updateNoteContent(note, sync, done); });
}
// deleteNote takes its completion before the flag, the other way round from addNote and
// updateNoteContent. This helper hides the difference, so tests call all three writes in the same
// way.
Outcome<bool> remove(const Note& note, bool sync) {
    return perform<bool>([&](auto done) { NotesLSManager::shared().deleteNote(note, done, sync); });
}
Outcome<QList<Note>> fetchAll() {
    return perform<QList<Note>>([](auto done) { NotesLSManager::shared().fetchAllNotes(done); });
}
Outcome<QList<Note>> search(const QString& query) {
    return perform<QList<Note>>([&](auto done) { NotesLSManager::shared().searchNotes(query, done); });
}

// Seeds a row through the view context instead of the manager, so the seed leaves no pending cloud
// change that a test would have to subtract. A failing QVERIFY here returns from this helper only;
// the test that called it goes on.
void storeDirectly(const Note& note) {
    tivra::core::Error error;
    QVERIFY(NoteListCD::fromRecord(note).insert(LSManager::shared().viewContext(), &error));
    QVERIFY(LSManager::shared().viewContext().save(&error));
}

// With no sequence the manager gives a complete read; with a sequence it gives what was written
// after it, unless it has to fall back to a complete read.
Outcome<NoteChanges> changesSince(std::optional<qint64> since) {
    return perform<NoteChanges>([&](auto done) { NotesLSManager::shared().fetchNoteChanges(since, done); });
}

/// What a full read gives, as the lists show it: every stored note newest first, each with the
/// preview of its content.
QList<NoteListItem> fullReadSorted() {
    const auto outcome = fetchAll();
    // QVERIFY expands to a plain `return;`, which does not compile in a function that returns a
    // value. Inside a lambda it records the failure and leaves only the lambda.
    [&] { QVERIFY(outcome.result && outcome.result->isSuccess()); }();
    QList<NoteListItem> notes;
    for (const Note& note : outcome.result ? outcome.result->value() : QList<Note>())
        notes.append(NoteListItem{note.id, note.title, note.createdDate, note.folderId,
                                  NotePreview::text(note.content)});
    // The manager returns store order, while a mirror is kept newest first, so both sides of the
    // comparison need the same ordering rule.
    NewestFirst::sort(notes);
    return notes;
}

/// Brings `mirror` up to date from `since` and returns the changes applied.
NoteChanges catchUp(SortedNotes& mirror, std::optional<qint64> since) {
    const auto outcome = changesSince(since);
    [&] { QVERIFY(outcome.result && outcome.result->isSuccess()); }();
    // The check above only leaves its lambda, so a failure has to be handled again here. It
    // returns empty changes and leaves the mirror as it was.
    if (!outcome.result || !outcome.result->isSuccess())
        return NoteChanges();
    mirror.apply(outcome.result->value());
    return outcome.result->value();
}

/// The content of the note `id` as another connection reads it from the store file now
/// ("<none>" when the note is not stored).
QString contentElsewhere(const QString& id) {
    sqlite3* db = nullptr;
    // A separate connection sees only committed data. That is how the tests tell a save that is
    // really stored from one that was merely reported done.
    sqlite3_open_v2(LSManager::storePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The writer may hold a lock at this moment; SQLite then retries for up to five seconds
    // instead of returning busy at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT content FROM NoteListCD WHERE id = ?", -1, &statement, nullptr);
    // The length bound below counts UTF-8 bytes, not QString characters, so it has to come from
    // this converted array.
    const QByteArray key = id.toUtf8();
    sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    QString content = QStringLiteral("<none>");
    const int rc = sqlite3_step(statement);
    // Only the first matching row is read, and a NULL content becomes an empty string. Any outcome
    // other than a row or a normal end is returned as text with SQLite's message, so a failed
    // comparison shows the cause. The message is read before the statement and connection are
    // closed.
    if (rc == SQLITE_ROW)
        content = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    else if (rc != SQLITE_DONE)
        content = QStringLiteral("<unreadable: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return content;
}

// Works for Note and for NoteListItem, since it needs only an `id` member. Order and duplicates
// are kept, so comparing the result also checks the order.
template <typename Record> QStringList ids(const QList<Record>& notes) {
    QStringList out;
    for (const Record& note : notes)
        out << note.id;
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each test, and
// again for each data row. A slot ending in _data supplies the rows for the test of the same name.
class TestNotesLSManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fetchReturnsEveryNoteInStoreOrder();
    void writesPostAtOnceAndUserChangesArePending_data();
    void writesPostAtOnceAndUserChangesArePending();
    void duplicateAddIsAbsorbed();
    void contentUpdateWritesOnlyContent_data();
    void contentUpdateWritesOnlyContent();
    void contentUpdateOfUnknownIdSucceeds();
    void contentSavesStayInOrderAndAreStoredWhenReported();
    void deleteOfUnknownIdFails();
    void findByIdTakesFirstInStoreOrder();
    void searchMatchesTitlesOnly_data();
    void searchMatchesTitlesOnly();
    void searchNeverReadsContents();
    void storeFailuresReachTheCompletion();
    void changesMatchAFullRead_data();
    void changesMatchAFullRead();
    void prunedLogFallsBackToAFullRead();
    void fullReadGivesEachNoteItsPreview_data();
    void fullReadGivesEachNoteItsPreview();
    void resetLeavesNoNotes();
    void changeLogFailureReachesTheCompletion();

private:
    ProfileFixture m_profile;
    // Lives as long as the test object. The manager is given its address in init() and nullptr in
    // cleanup(), so the manager is not left pointing at it after the last test.
    RecordingCloudStore m_cloud;
};

void TestNotesLSManager::init() {
    // NoteListChangeLog is not among the tables emptied here. Tests therefore never expect a fixed
    // sequence number; they start from one they have just read.
    execSql("DELETE FROM FolderListCD; DELETE FROM NoteListCD; DELETE FROM CloudPendingChange;"
            " DELETE FROM RecentlyDeletedNote;");
    // Assigning a fresh value drops what earlier tests recorded while the object keeps its
    // address.
    m_cloud = RecordingCloudStore();
    NotesLSManager::shared().setCloudStore(&m_cloud);
    Settings::shared().setCloudSyncActive(false);
}

void TestNotesLSManager::cleanup() {
    NotesLSManager::shared().setCloudStore(nullptr);
}

void TestNotesLSManager::fetchReturnsEveryNoteInStoreOrder() {
    storeDirectly(Note{"B", "Second", "2024-01-01 00:00:00 +0000", "<p>b</p>", "deleted-folder", "U1"});
    // Only the id is set, so the other columns are NULL. The note must still be returned, with
    // empty strings in their place.
    execSql("INSERT INTO NoteListCD (id) VALUES ('bare');");
    storeDirectly(Note{"A", "Quick", "2025-01-01 00:00:00 +0000", "", "quick_notes", "U1"});
    const auto outcome = fetchAll();
    QVERIFY(outcome.result->isSuccess());
    QVERIFY(!outcome.calledInsidePerform);
    // The owner is never stored; a note of a deleted folder is still there.
    QCOMPARE(outcome.result->value(),
             (QList<Note>{{"B", "Second", "2024-01-01 00:00:00 +0000", "<p>b</p>", "deleted-folder", ""},
                          {"bare", "", "", "", "", ""},
                          {"A", "Quick", "2025-01-01 00:00:00 +0000", "", "quick_notes", ""}}));
}

void TestNotesLSManager::writesPostAtOnceAndUserChangesArePending_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("announcements");
    QTest::addColumn<bool>("cloudSync");
    QTest::addColumn<bool>("sync");
    // A deleted note goes to Recently Deleted, which says so first.
    const QList<std::pair<QString, QStringList>> operations{
        {"add", {"notesAdded"}},
        {"update", {"notesChanged"}},
        {"delete", {"recentlyDeletedChanged", "notesRemoved"}}};
    // Three operations with two values for each flag make twelve rows, named for example "add
    // cloudSync=0 sync=1".
    for (const auto& [operation, announcements] : operations) {
        for (bool cloudSync : {false, true}) {
            for (bool sync : {false, true}) {
                QTest::addRow("%s cloudSync=%d sync=%d", qPrintable(operation), cloudSync, sync)
                    << operation << announcements << cloudSync << sync;
            }
        }
    }
}

void TestNotesLSManager::writesPostAtOnceAndUserChangesArePending() {
    // Whatever the cloud does later, a stored change is notified at once. A user's change
    // (`sync`) is recorded as pending in the same save, also with cloud sync off.
    QFETCH(QString, operation);
    QFETCH(QStringList, announcements);
    QFETCH(bool, cloudSync);
    QFETCH(bool, sync);
    if (operation != "add")
        storeDirectly(hello);
    Settings::shared().setCloudSyncActive(cloudSync);

    // Created after the seeding, so that the list holds only what the tested write announces.
    AnnouncedChanges announced;
    Outcome<bool> outcome;
    Note record = hello;
    if (operation == "add") {
        outcome = add(record, sync);
        QCOMPARE(column("NoteListCD", "content"), QStringList{"<p>old</p>"});
    } else if (operation == "update") {
        record.content = "<p>new</p>";
        outcome = update(record, sync);
        QCOMPARE(column("NoteListCD", "content"), QStringList{"<p>new</p>"});
    } else {
        // Only the id is filled in: a deletion finds its note by id and does not need the other
        // fields.
        outcome = remove(Note{"N1", "", "", "", "", ""}, sync);
        QCOMPARE(column("NoteListCD", "id"), QStringList());
    }
    QVERIFY(outcome.result->isSuccess());
    QCOMPARE(outcome.result->value(), true);
    QCOMPARE(outcome.calls, 1);
    QVERIFY(!outcome.calledInsidePerform);
    QCOMPARE(announced.names, announcements);
    const QString kind = operation == "delete" ? "delete" : "upsert";
    // Only `sync` decides this, not the cloud setting. An update with sync=1 and cloudSync=0 still
    // leaves "upsert:N1", and one send request is counted as well. A change with sync=0 leaves
    // neither.
    QCOMPARE(pendingChanges(), sync ? QStringList{kind + ":N1"} : QStringList());
    QCOMPARE(m_cloud.sendRequests, sync ? 1 : 0);
}

void TestNotesLSManager::duplicateAddIsAbsorbed() {
    storeDirectly(hello);
    Settings::shared().setCloudSyncActive(true);
    AnnouncedChanges announced;
    // Same id, different content. The add reports success but keeps the stored row, so a repeated
    // note cannot overwrite newer text, and it announces nothing and marks nothing as pending.
    Note echo = hello;
    echo.content = "<p>echoed</p>";
    const auto outcome = add(echo, true);
    QVERIFY(outcome.result->isSuccess());
    QCOMPARE(outcome.result->value(), true);
    // An absorbed add completes before the call returns, unlike an add that writes. Callers must
    // be ready for both.
    QVERIFY(outcome.calledInsidePerform);
    QCOMPARE(column("NoteListCD", "content"), QStringList{"<p>old</p>"});
    QCOMPARE(announced.names, QStringList());
    QCOMPARE(pendingChanges(), QStringList());
}

void TestNotesLSManager::contentUpdateWritesOnlyContent_data() {
    QTest::addColumn<bool>("cloudSync");
    QTest::addColumn<bool>("sync");
    QTest::newRow("local edit") << false << true;
    QTest::newRow("remote change") << true << false;
    QTest::newRow("edit sent to the cloud") << true << true;
}

void TestNotesLSManager::contentUpdateWritesOnlyContent() {
    QFETCH(bool, cloudSync);
    QFETCH(bool, sync);
    storeDirectly(hello);
    Settings::shared().setCloudSyncActive(cloudSync);
    // Every field except the id differs from the stored note, so any other column written by
    // mistake would show in the comparison below.
    const Note changed{"N1", "New title", "2030-01-01 00:00:00 +0000", "<p>new</p>", "F2", "U2"};
    QVERIFY(update(changed, sync).result->isSuccess());
    const Note stored{"N1", "Hello", "2024-05-01 09:30:05 +0000", "<p>new</p>", "F1", ""};
    QCOMPARE(fetchAll().result->value(), QList<Note>{stored});
    QCOMPARE(pendingChanges(), sync ? QStringList{"upsert:N1"} : QStringList());
    // With cloud sync on, a user's edit reaches the cloud store as the writer recorded it: the
    // mark as saved, and the whole record as stored, for sealing without reading it back.
    QCOMPARE(m_cloud.recorded.size(), sync ? 1 : 0);
    if (sync)
        QCOMPARE(m_cloud.recorded.first().record.has_value(), cloudSync);
    if (sync && cloudSync) {
        const PendingChange& change = m_cloud.recorded.first();
        QCOMPARE(change.entity, NoteListCD::entityName);
        QCOMPARE(change.recordId, QStringLiteral("N1"));
        QCOMPARE(change.kind, PendingKind::Upsert);
        // The sequence handed over must be the one saved in the table. value(0) gives an empty
        // string when there is no row, so a missing mark fails the comparison instead of reading
        // past the end.
        QCOMPARE(QString::number(change.sequence), column("CloudPendingChange", "sequence").value(0));
        QVERIFY(change.record.has_value());
        QCOMPARE(*change.record, stored.encoded());
    }
}

void TestNotesLSManager::contentUpdateOfUnknownIdSucceeds() {
    storeDirectly(hello);
    AnnouncedChanges announced;
    // Updating an id that is not stored counts as success and is still announced, but changes no
    // row. Deleting such an id is an error instead, see deleteOfUnknownIdFails().
    const auto outcome = update(Note{"ghost", "", "", "<p>x</p>", "", ""}, true);
    QVERIFY(outcome.result->isSuccess());
    QCOMPARE(outcome.result->value(), true);
    QVERIFY(!outcome.calledInsidePerform);
    QCOMPARE(announced.names, QStringList{"notesChanged"});
    QCOMPARE(column("NoteListCD", "content"), QStringList{"<p>old</p>"});
    // Nothing to send for a note that is not stored.
    QCOMPARE(pendingChanges(), QStringList());
}

void TestNotesLSManager::contentSavesStayInOrderAndAreStoredWhenReported() {
    storeDirectly(hello);
    const Note other{"N2", "Other", "2024-05-02 09:30:05 +0000", "<p>other</p>", "F1", "U1"};
    AnnouncedChanges announced;
    QStringList reported;
    QList<int> storedWhenReported; // which save of N1 another connection reads at each report
    const auto storedSave = [] {
        const QString stored = contentElsewhere("N1");
        [&] { QVERIFY2(stored.startsWith(QStringLiteral("<p>")), qPrintable(stored.left(60))); }();
        // The number follows the three characters of "<p>" and ends at the first space: "<p>7
        // xxx…" is cut to "<p>7", then to "7", and gives 7.
        return stored.section(QLatin1Char(' '), 0, 0).mid(3).toInt();
    };
    // The leading number identifies the save; the filler makes each content about 200,000
    // characters long.
    const auto edited = [](int save) {
        Note note = hello;
        note.content = QStringLiteral("<p>%1 %2</p>").arg(save).arg(QString(200000, QLatin1Char('x')));
        return note;
    };
    constexpr int saves = 12;
    // All calls are made in one block on the main thread, so the requests are lined up before
    // their completions are waited for below.
    tivra::core::performOnMain([&] {
        // Saves typed one after another, with a note added from the main context in the middle
        // of them, all asked for at once.
        for (int i = 0; i < saves; ++i) {
            // `i` is captured by value because the loop has moved on by the time the completion
            // runs. The lists are captured by reference and stay in scope while the test waits for
            // the reports.
            NotesLSManager::shared().updateNoteContent(edited(i), true, [&, i](const Result<bool>& result) {
                reported << (result.isSuccess() ? QString::number(i) : QStringLiteral("failed"));
                storedWhenReported << storedSave();
            });
            // With twelve saves this is i = 6, so the addition is asked for between saves 6 and 7.
            if (i == saves / 2) {
                NotesLSManager::shared().addNote(other, true, [&](const Result<bool>& result) {
                    reported << (result.isSuccess() && contentElsewhere("N2") == other.content ? "added"
                                                                                               : "not added");
                    storedWhenReported << storedSave();
                });
            }
        }
    });
    // Runs the event loop until all thirteen reports are in: twelve saves and one addition.
    QTRY_COMPARE(reported.size(), saves + 1);
    QStringList expected;
    QStringList announcements;
    // Builds the order of the requests: 0 to 6, "added", then 7 to 11, with one announcement for
    // each.
    for (int i = 0; i < saves; ++i) {
        expected << QString::number(i);
        announcements << "notesChanged";
        if (i == saves / 2) {
            expected << "added";
            announcements << "notesAdded";
        }
    }
    QCOMPARE(reported, expected);
    QCOMPARE(announced.names, announcements);
    // A save reported done is stored (a later one may be stored already); the addition asked for
    // after save 6 is reported after it.
    for (int at = 0; at < storedWhenReported.size(); ++at) {
        // Maps a report to the newest save that must be stored by then. Reports 0 to 6 are saves 0
        // to 6, report 7 is the addition and maps to save 6, and report 8 maps to save 7, up to
        // report 12 for save 11.
        const int save = at <= saves / 2 ? at : at - 1;
        QVERIFY2(storedWhenReported.at(at) >= save,
                 qPrintable(QStringLiteral("report %1 read save %2").arg(at).arg(storedWhenReported.at(at))));
    }
    // Compares the whole text, filler included, so a truncated last save would fail too.
    QCOMPARE(contentElsewhere("N1"), edited(saves - 1).content);

    // A deletion asked for right after a save comes after it, whatever the writer still does.
    reported.clear();
    announced.names.clear();
    tivra::core::performOnMain([&] {
        NotesLSManager::shared().updateNoteContent(edited(saves), true, [&](const Result<bool>& result) {
            reported << (result.isSuccess() ? "saved" : "failed");
        });
        NotesLSManager::shared().deleteNote(
            hello,
            [&](const Result<bool>& result) {
                reported << (result.isSuccess() && contentElsewhere("N1") == "<none>" ? "deleted"
                                                                                      : "not deleted");
            },
            true);
    });
    QTRY_COMPARE(reported.size(), 2);
    QCOMPARE(reported, (QStringList{"saved", "deleted"}));
    QCOMPARE(announced.names, (QStringList{"notesChanged", "recentlyDeletedChanged", "notesRemoved"}));
    // Marks do not pile up for one note: thirteen saves and a deletion of N1 leave a single mark,
    // the deletion. The mark of N2 is untouched.
    QCOMPARE(pendingChanges(), (QStringList{"upsert:N2", "delete:N1"}));
}

void TestNotesLSManager::deleteOfUnknownIdFails() {
    storeDirectly(hello);
    Settings::shared().setCloudSyncActive(true);
    AnnouncedChanges announced;
    // The manager reports this error itself, with its own domain and code 1, before the call
    // returns. Nothing is written, announced or marked as pending.
    const auto outcome = remove(Note{"ghost", "", "", "", "", ""}, true);
    QVERIFY(!outcome.result->isSuccess());
    QCOMPARE(outcome.result->error().domain, QString("NotesLSManager"));
    QCOMPARE(outcome.result->error().code, 1);
    QVERIFY(outcome.result->error().userInfo.isEmpty());
    QVERIFY(outcome.calledInsidePerform);
    QCOMPARE(column("NoteListCD", "id"), QStringList{"N1"});
    QCOMPARE(announced.names, QStringList());
    QCOMPARE(pendingChanges(), QStringList());
}

void TestNotesLSManager::findByIdTakesFirstInStoreOrder() {
    // The table accepts the same id twice, so the manager has to choose. Update and delete act on
    // the first matching row in store order, and an add is absorbed when any row has the id.
    execSql("INSERT INTO NoteListCD (id, content) VALUES ('X', 'first'), ('Y', 'other'), ('X', 'second');");
    QVERIFY(update(Note{"X", "", "", "changed", "", ""}, false).result->isSuccess());
    QCOMPARE(column("NoteListCD", "content"), (QStringList{"changed", "other", "second"}));
    QVERIFY(add(Note{"X", "", "", "dup", "", ""}, false).result->isSuccess());
    QCOMPARE(column("NoteListCD", "content"), (QStringList{"changed", "other", "second"}));
    QVERIFY(remove(Note{"X", "", "", "", "", ""}, false).result->isSuccess());
    // The first X row is gone and the second one stays: one deletion removes one row, not every
    // row with that id.
    QCOMPARE(column("NoteListCD", "content"), (QStringList{"other", "second"}));
}

void TestNotesLSManager::searchMatchesTitlesOnly_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("capitals find lower case in the middle") << "ABC" << QStringList{"list"};
    QTest::newRow("empty query finds nothing") << "" << QStringList();
    QTest::newRow("content-only match finds nothing") << "secret" << QStringList();
    QTest::newRow("every folder, store order") << "note" << QStringList{"quick", "work"};
    QTest::newRow("non-ASCII letters fold") << "ÜBER" << QStringList{"umlaut"};
    // The full lower-case form of "İ" is an i followed by a combining dot, and the stored title
    // folds the same way. Folding to a plain i would give "ist" and also find "my abc list".
    QTest::newRow("full mapping of dotted capital I") << "İST" << QStringList{"istanbul"};
    QTest::newRow("no trimming") << " abc" << QStringList{"list"};
    QTest::newRow("no match") << "zzz" << QStringList();
}

void TestNotesLSManager::searchMatchesTitlesOnly() {
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    storeDirectly(Note{"quick", "Quick note", "2024-05-02 00:00:00 +0000", "", "quick_notes", ""});
    storeDirectly(Note{"list", "my abc list", "2024-05-01 00:00:00 +0000", "<p>body</p>", "F1", ""});
    // Holds "secret" and "abc" only in its content, so it would turn up in two of the queries if
    // contents were searched.
    storeDirectly(Note{"body", "Plain", "2024-05-03 00:00:00 +0000", "<p>secret abc</p>", "F1", ""});
    storeDirectly(Note{"work", "Work NOTE", "2024-04-01 00:00:00 +0000", "", "F2", ""});
    storeDirectly(Note{"umlaut", "Alles über Bäume", "2024-04-01 00:00:00 +0000", "", "F2", ""});
    storeDirectly(Note{"istanbul", "İstanbul trip", "2024-04-01 00:00:00 +0000", "", "F2", ""});
    const auto outcome = search(query);
    QVERIFY(outcome.result->isSuccess());
    // This holds for the empty query too: its empty result also arrives after the call has
    // returned.
    QVERIFY(!outcome.calledInsidePerform);
    QCOMPARE(ids(outcome.result->value()), found);
}

void TestNotesLSManager::searchNeverReadsContents() {
    storeDirectly(Note{"list", "my abc list", "2024-05-01 00:00:00 +0000", "<p>body</p>", "F1", ""});
    // Matching reads titles through the covering index only; the matches come back whole.
    auto plan = LSManager::shared().viewContext().query(
        "EXPLAIN QUERY PLAN SELECT rowid, title FROM NoteListCD INDEXED BY NoteListCD_list");
    QVERIFY(plan->next());
    QVERIFY2(plan->text(3).contains("COVERING INDEX NoteListCD_list"), qPrintable(plan->text(3)));
    const auto outcome = search("ABC");
    QCOMPARE(outcome.result->value(),
             (QList<Note>{{"list", "my abc list", "2024-05-01 00:00:00 +0000", "<p>body</p>", "F1", ""}}));
}

void TestNotesLSManager::storeFailuresReachTheCompletion() {
    storeDirectly(hello);
    Settings::shared().setCloudSyncActive(true);
    AnnouncedChanges announced;
    // With the table renamed, statements that name NoteListCD fail, which gives real store errors
    // for reads and writes alike.
    execSql("ALTER TABLE NoteListCD RENAME TO NoteListCD_away;");
    const QList<Outcome<QList<Note>>> reads{fetchAll(), search("hello")};
    const QList<Outcome<bool>> writes{add(Note{"N2", "", "", "", "", ""}, true), update(hello, true),
                                      remove(hello, true)};
    // The outcomes are collected first and the table is put back before the first check. A failing
    // QVERIFY leaves the function, and the later tests would then find no table.
    execSql("ALTER TABLE NoteListCD_away RENAME TO NoteListCD;");
    for (const auto& outcome : reads) {
        QVERIFY(!outcome.result->isSuccess());
        QVERIFY(!outcome.calledInsidePerform);
    }
    for (const auto& outcome : writes) {
        QVERIFY(!outcome.result->isSuccess());
        // Store failures arrive after the call has returned, while the unknown id of
        // deleteOfUnknownIdFails() is reported inside it.
        QVERIFY(!outcome.calledInsidePerform);
    }
    // Lets the update reach the table and fail there, unlike the missing table above. The
    // trigger's text becomes the SQLite error message, which must reach the caller.
    execSql("CREATE TRIGGER refuse BEFORE UPDATE ON NoteListCD BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const auto refused = update(Note{"N1", "", "", "<p>lost?</p>", "", ""}, true);
    execSql("DROP TRIGGER refuse;");
    QVERIFY(!refused.result->isSuccess());
    QVERIFY2(refused.result->error().description.contains("refused"),
             qPrintable(refused.result->error().description));
    QCOMPARE(column("NoteListCD", "content"), QStringList{"<p>old</p>"});
    QCOMPARE(announced.names, QStringList());
    // The pending mark belongs to the same save as the note, so a refused write must not leave a
    // mark behind.
    QCOMPARE(pendingChanges(), QStringList());
}

void TestNotesLSManager::changesMatchAFullRead_data() {
    QTest::addColumn<bool>("elsewhere");
    QTest::addColumn<int>("extraNotes");
    QTest::newRow("this process, few changes") << false << 0;
    QTest::newRow("another connection, few changes") << true << 0;
    QTest::newRow("this process, many changes") << false << 150;
    QTest::newRow("another connection, many changes") << true << 150;
}

void TestNotesLSManager::changesMatchAFullRead() {
    QFETCH(bool, elsewhere);
    QFETCH(int, extraNotes);
    storeDirectly(Note{"A", "a", "2024-05-01 10:00:00 +0000", "<p>a</p>", "F1", ""});
    storeDirectly(Note{"B", "b", "2024-05-02 10:00:00 +0000", "<p>b</p>", "F1", ""});
    storeDirectly(Note{"C", "c", "2024-05-01 10:00:00 +0000", "<p>c</p>", "F1", ""});
    storeDirectly(Note{"D", "d", "2024-04-01 10:00:00 +0000", "<p>d</p>", "F1", ""});

    SortedNotes mirror;
    const NoteChanges first = catchUp(mirror, std::nullopt);
    QVERIFY(first.complete);
    QCOMPARE(mirror.notes(), fullReadSorted());
    // B has the latest date and D the earliest. A and C share a date and keep the order in which
    // they were stored.
    QCOMPARE(ids(mirror.notes()), (QStringList{"B", "A", "C", "D"}));

    // Adds (one with a date equal to kept notes, one older than all), a content change, a date
    // change, deletes (one of a note added in the same batch), a bare row with no attributes.
    QString sql = "INSERT INTO NoteListCD (content, createdAt, folderId, id, title) VALUES"
                  " ('<p>e</p>', '2024-05-01 10:00:00 +0000', 'F1', 'E', 'e'),"
                  " ('<p>f</p>', '2023-01-01 00:00:00 +0000', 'F1', 'F', 'f'),"
                  " ('<p>g</p>', '2025-01-01 00:00:00 +0000', 'F1', 'G', 'g');"
                  "UPDATE NoteListCD SET content = '<p>a2</p>' WHERE id = 'A';"
                  "UPDATE NoteListCD SET createdAt = '2026-01-01 00:00:00 +0000' WHERE id = 'D';"
                  "DELETE FROM NoteListCD WHERE id IN ('C', 'G');"
                  "INSERT INTO NoteListCD (id) VALUES ('bare');";
    // The dates cycle through three days, so i = 4 gives day 2 and id X4. Many of these notes tie
    // with each other and with A or B, which tests how the mirror places equal dates.
    for (int i = 0; i < extraNotes; ++i)
        sql += QStringLiteral(
                   "INSERT INTO NoteListCD (createdAt, id) VALUES ('2024-05-0%1 10:00:00 +0000', 'X%2');")
                   .arg(i % 3 + 1)
                   .arg(i);
    if (elsewhere) {
        execElsewhere(sql);
    } else {
        execSql("BEGIN;" + sql + "COMMIT;");
        // And through the repository itself.
        QVERIFY(update(Note{"B", "", "", "<p>b2</p>", "", ""}, false).result->isSuccess());
        QVERIFY(add(Note{"H", "h", "2024-05-02 10:00:00 +0000", "<p>h</p>", "F1", ""}, false)
                    .result->isSuccess());
        // E was added by the SQL above and is removed within the same catch-up, so the mirror must
        // end without it.
        QVERIFY(remove(Note{"E", "", "", "", "", ""}, false).result->isSuccess());
    }

    const NoteChanges changes = catchUp(mirror, first.lastSequence);
    // The changes must come as a difference from the first read; a complete read would also make
    // the lists match and hide a broken log.
    QVERIFY(!changes.complete);
    QVERIFY(changes.lastSequence > first.lastSequence);
    QCOMPARE(mirror.notes(), fullReadSorted());
    // Four seeds plus E, F and G make 7, minus C and G is 5, plus the bare row is 6. In this
    // process H is added and E removed, which leaves the count at 6.
    QCOMPARE(mirror.notes().size(), 6 + extraNotes);

    // Nothing written since: nothing to apply, the same sequence.
    const NoteChanges none = catchUp(mirror, changes.lastSequence);
    QVERIFY(none.isEmpty());
    QCOMPARE(none.lastSequence, changes.lastSequence);
    QCOMPARE(mirror.notes(), fullReadSorted());
}

void TestNotesLSManager::prunedLogFallsBackToAFullRead() {
    storeDirectly(hello);
    SortedNotes mirror;
    const NoteChanges first = catchUp(mirror, std::nullopt);

    // Another process writes more than the log keeps, in one go.
    QString sql = "BEGIN;";
    for (int i = 0; i < 11000; ++i)
        sql += QStringLiteral(
                   "INSERT INTO NoteListCD (createdAt, id) VALUES ('2024-06-01 00:00:00 +0000', 'P%1');")
                   .arg(i);
    execElsewhere(sql + "COMMIT;");
    QVERIFY(column("NoteListChangeLog", "seq").size() <= 11000);

    const NoteChanges changes = catchUp(mirror, first.lastSequence);
    // The log no longer reaches back to the mirror's sequence, so a difference would have gaps and
    // the manager reads everything: the 11,000 new notes and the first one.
    QVERIFY(changes.complete);
    QCOMPARE(changes.notes.size(), 11001);
    QCOMPARE(mirror.notes(), fullReadSorted());

    // A caller that is up to date, or a little behind, still gets only the changes.
    execElsewhere("DELETE FROM NoteListCD WHERE id = 'P5';");
    const NoteChanges recent = catchUp(mirror, changes.lastSequence);
    QVERIFY(!recent.complete);
    // Deleted notes are reported by row id, not by note id.
    QCOMPARE(recent.removedRowIds.size(), 1);
    QCOMPARE(mirror.notes(), fullReadSorted());

    // A sequence the log never handed out (a replaced store) reads everything too.
    QVERIFY(changesSince(recent.lastSequence + 1000).result->value().complete);
}

void TestNotesLSManager::fullReadGivesEachNoteItsPreview_data() {
    QTest::addColumn<QList<qint64>>("rowIds");
    // SQLite row ids are signed 64-bit numbers, so gaps and negative values are legal and must not
    // make a read lose notes or mix up their previews. Each list rises, so N1 to N4 are also in
    // store order.
    QTest::newRow("dense") << QList<qint64>{1, 2, 3, 4};
    QTest::newRow("sparse") << QList<qint64>{1, 2, 900000, 5000000};
    QTest::newRow("below zero") << QList<qint64>{-7, 1, 2, 3};
}

void TestNotesLSManager::fullReadGivesEachNoteItsPreview() {
    // With four rows, i = 0 stores N1 on day 1 in folder F4, and i = 3 stores N4 on day 4 in
    // folder F1.
    QFETCH(QList<qint64>, rowIds);
    // Store order and list order differ from the folders' order, which the read walks.
    for (qsizetype i = 0; i < rowIds.size(); ++i)
        execSql(QStringLiteral("INSERT INTO NoteListCD (rowid, content, createdAt, folderId, id) VALUES"
                               " (%1, '<p>body %2</p>', '2024-05-0%2 10:00:00 +0000', 'F%3', 'N%2');")
                    .arg(rowIds.at(i))
                    .arg(i + 1)
                    .arg(rowIds.size() - i));
    // The first read makes the previews from the contents and keeps them.
    SortedNotes mirror;
    QVERIFY(catchUp(mirror, std::nullopt).complete);
    QCOMPARE(mirror.notes(), fullReadSorted());
    // One preview is kept for each note, with none left over from notes of earlier tests.
    QCOMPARE(column("NoteListPreview", "noteRowId").size(), rowIds.size());
    // The next one reads the kept previews, each for the note of its rowid (made different from
    // what the contents give, so that one made again would show).
    execSql("UPDATE NoteListPreview SET preview = 'kept' || noteRowId;");
    SortedNotes again;
    QVERIFY(catchUp(again, std::nullopt).complete);
    QCOMPARE(ids(again.notes()), (QStringList{"N4", "N3", "N2", "N1"}));
    // rowIds() runs parallel to notes(), so index i means the same note in both. In the sparse row
    // N4 comes first and must show "kept5000000".
    for (qsizetype i = 0; i < again.notes().size(); ++i)
        QCOMPARE(again.notes().at(i).preview, QStringLiteral("kept%1").arg(again.rowIds().at(i)));
}

void TestNotesLSManager::resetLeavesNoNotes() {
    storeDirectly(hello);
    storeDirectly(Note{"N2", "Two", "2024-05-02 09:30:05 +0000", "<p>2</p>", "F1", ""});
    SortedNotes mirror;
    const NoteChanges first = catchUp(mirror, std::nullopt);
    QCOMPARE(mirror.notes().size(), 2);

    bool done = false;
    bool succeeded = false;
    LSManager::shared().resetLocalStore([&](const Result<void>& result) {
        succeeded = result.isSuccess();
        done = true;
    });
    // The reset reports through a callback, so the event loop has to run until it arrives. Both
    // flags are locals captured by reference and must stay in scope until then.
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    QVERIFY(succeeded);
    Settings::shared().setCloudSyncActive(false);

    const NoteChanges changes = catchUp(mirror, first.lastSequence);
    // A sequence taken before the reset still works after it. The two notes arrive as ordinary
    // removals, so a list kept across the reset empties itself without a complete read.
    QVERIFY(!changes.complete);
    QCOMPARE(changes.removedRowIds.size(), 2);
    QVERIFY(mirror.notes().isEmpty());
    QCOMPARE(mirror.notes(), fullReadSorted());
}

void TestNotesLSManager::changeLogFailureReachesTheCompletion() {
    storeDirectly(hello);
    const NoteChanges first = changesSince(std::nullopt).result->value();
    // Written after the first read, so the catch-up has a change to fetch. With nothing new it
    // could succeed without needing the note table.
    storeDirectly(Note{"N2", "Two", "", "", "", ""});
    execSql("ALTER TABLE NoteListCD RENAME TO NoteListCD_away;");
    const auto outcome = changesSince(first.lastSequence);
    // Put back before the checks, since a failing one leaves the function at once.
    execSql("ALTER TABLE NoteListCD_away RENAME TO NoteListCD;");
    QVERIFY(outcome.result);
    QVERIFY(!outcome.result->isSuccess());
    QVERIFY(!outcome.calledInsidePerform);
}

// Supplies main() with an application object but no GUI, which is enough for the event loop that
// the waiting checks need. The moc output is included after it because the Q_OBJECT class is
// defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestNotesLSManager)
#include "tst_noteslsmanager.moc"

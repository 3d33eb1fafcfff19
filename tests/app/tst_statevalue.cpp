/*
 * Runs a note library and the selection state above it against a real SQLite store and checks what
 * is read again, when, and in which order the change signals come. A typical test writes rows by
 * SQL, builds a library, waits for its first load, writes more rows, emits a repository's signal
 * by hand and lets the event loop run until the list has followed. Results are compared with fixed
 * id lists, with the recorded order of signals, or with an independent reading of all notes. The
 * store and the repositories are shared by all tests, so the tables are emptied before each one.
 */
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "common/profilefixture.h"
#include "common/storeelsewhere.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/lsmanager.h"
#include "data/newestfirst.h"
#include "data/notepreview.h"
#include "data/noteslsmanager.h"
#include "data/recentlydeleted.h"
#include "data/storedlistsreader.h"

#include <QtTest>
#include <sqlite3.h>

using namespace tivra::app;
using tivra::data::FolderModel;
using tivra::data::Note;
using tivra::data::NoteListItem;

namespace {

// Runs on the store's own connection in this process and accepts several statements in one text;
// SQLite stops at the first that fails. A failing check here marks the test as failed but leaves
// this helper alone, so the calling test goes on with its next line.
void execSql(const QString& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(tivra::data::LSManager::shared().viewContext().handle(),
                                sql.toUtf8().constData(), nullptr, nullptr, &message);
    QVERIFY2(rc == SQLITE_OK, message);
}

// The ids keep the order of the list, so comparing them checks the sorting as well as which notes
// are there.
QStringList noteIds(const NoteLibrary& library) {
    QStringList ids;
    for (const NoteListItem& note : library.notesList())
        ids << note.id;
    return ids;
}

QStringList folderIds(const NoteLibrary& library) {
    QStringList ids;
    for (const FolderModel& folder : library.folderList())
        ids << folder.id;
    return ids;
}

/// What a full reload gives: every stored note read afresh, newest first, as the lists show it
/// (the preview of its content instead of the content).
QList<NoteListItem> fullReload() {
    // The optional tells "no answer yet" from "answered with no notes". A failed fetch becomes a
    // single note with the id "<failed>", so that it cannot pass for an empty store in a
    // comparison.
    std::optional<QList<Note>> notes;
    tivra::data::NotesLSManager::shared().fetchAllNotes(
        [&notes](const tivra::core::Result<QList<Note>>& result) {
            notes = result.isSuccess() ? result.value() : QList<Note>{Note{"<failed>", "", "", "", "", ""}};
        });
    // The waiting macro leaves its function with a plain return, which a function returning a list
    // cannot have, so it runs inside a lambda without a result. After a timeout the test is marked
    // as failed and the list below is empty.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(notes.has_value(), 5000); }();
    QList<NoteListItem> sorted;
    for (const Note& note : notes.value_or(QList<Note>()))
        sorted.append(NoteListItem{note.id, note.title, note.createdDate, note.folderId,
                                   tivra::data::NotePreview::text(note.content)});
    tivra::data::NewestFirst::sort(sorted);
    return sorted;
}

/// A mix of writes: adds (dates equal to kept ones, older, newer), content and date changes,
/// deletes, and `extra` further adds.
QString mixedWrites(int extra) {
    // Made to run on top of `fourNotes`. E gets the date that A and C share, F is older than all
    // of them, and G is added and deleted within the same batch, so it must never show. D moves
    // from last to first through its new date, and 'bare' has no date at all. Four adds and two
    // deletes turn four notes into six, before `extra`.
    QString sql = "INSERT INTO NoteListCD (content, createdAt, folderId, id, title) VALUES"
                  " ('<p>e</p>', '2024-05-01 10:00:00 +0000', 'F1', 'E', 'e'),"
                  " ('<p>f</p>', '2023-01-01 00:00:00 +0000', 'F1', 'F', 'f'),"
                  " ('<p>g</p>', '2025-01-01 00:00:00 +0000', 'F1', 'G', 'g');"
                  "UPDATE NoteListCD SET content = '<p>a2</p>' WHERE id = 'A';"
                  "UPDATE NoteListCD SET createdAt = '2026-01-01 00:00:00 +0000' WHERE id = 'D';"
                  "DELETE FROM NoteListCD WHERE id IN ('C', 'G');"
                  "INSERT INTO NoteListCD (id) VALUES ('bare');";
    // The day runs through 1, 2 and 3: X0 gets 2024-05-01, X1 05-02, X2 05-03 and X3 05-01 again.
    // Many adds thus share a date with one another and with the kept notes A, B and E, which tests
    // the order among equal dates.
    for (int i = 0; i < extra; ++i)
        sql += QStringLiteral(
                   "INSERT INTO NoteListCD (createdAt, id) VALUES ('2024-05-0%1 10:00:00 +0000', 'X%2');")
                   .arg(i % 3 + 1)
                   .arg(i);
    return sql;
}

// Shown newest first these are B, A, C, D: A and C have the same date and stay in the order they
// were inserted. Several tests expect exactly this sequence.
const char* const fourNotes = "INSERT INTO NoteListCD (content, createdAt, folderId, id, title) VALUES"
                              " ('<p>a</p>', '2024-05-01 10:00:00 +0000', 'F1', 'A', 'a'),"
                              " ('<p>b</p>', '2024-05-02 10:00:00 +0000', 'F1', 'B', 'b'),"
                              " ('<p>c</p>', '2024-05-01 10:00:00 +0000', 'F1', 'C', 'c'),"
                              " ('<p>d</p>', '2024-04-01 10:00:00 +0000', 'F1', 'D', 'd');";

/// Records the order in which a library's lists and loading flag change.
class ChangeLog {
public:
    // The connections last as long as the library, not as long as this object, so a log has to
    // stay alive while the library can still signal. It records from its creation on: made before
    // waitLoaded() it sees the first load, made after it the later changes alone.
    explicit ChangeLog(NoteLibrary& library) {
        QObject::connect(&library, &NoteLibrary::notesListChanged, &library, [this] { events << "notes"; });
        QObject::connect(&library, &NoteLibrary::folderListChanged, &library,
                         [this] { events << "folders"; });
        QObject::connect(&library, &NoteLibrary::isLoadingChanged, &library,
                         [this, &library] { events << (library.isLoading() ? "loading" : "loaded"); });
    }
    QStringList events;
};

/// Waits for the first load to end: every note read, not just the first screen.
void waitLoaded(const NoteLibrary& library) {
    // Two conditions, because loading already ends with the first screen while the remaining notes
    // are still being read. The extra turn of the event loop delivers what was queued by then,
    // before the test goes on to look at the lists.
    QTRY_VERIFY_WITH_TIMEOUT(!library.isLoading() && library.noteFetchCompleted(), 5000);
    QCoreApplication::processEvents();
}

/// A library of its own over the shared repositories, and a state selecting from it.
struct OwnState {
    // The library has to stand before the state: members are built in this order, and the state
    // takes a reference to it. They are destroyed in reverse, so the state never outlives its
    // library.
    NoteLibrary library{tivra::data::FolderLSManager::shared(), tivra::data::NotesLSManager::shared(),
                        tivra::data::RecentlyDeleted::shared()};
    StateValue state{library};
};

/// Announces a change of rows written here by SQL as their repository announces its own:
/// `change` names the signal.
void announce(const QString& change) {
    // The signals carry empty lists, so a library learns nothing from them except that something
    // changed, and has to find the rows in the store. A misspelt name fails the test instead of
    // letting it wait for a signal that was never sent.
    auto& folders = tivra::data::FolderLSManager::shared();
    auto& notes = tivra::data::NotesLSManager::shared();
    if (change == "foldersAdded")
        emit folders.foldersAdded({});
    else if (change == "foldersChanged")
        emit folders.foldersChanged({});
    else if (change == "foldersRemoved")
        emit folders.foldersRemoved({});
    else if (change == "notesAdded")
        emit notes.notesAdded({});
    else if (change == "notesChanged")
        emit notes.notesChanged({});
    else if (change == "notesRemoved")
        emit notes.notesRemoved({});
    else if (change == "recentlyDeletedChanged")
        emit notes.recentlyDeletedChanged();
    else
        QFAIL(qPrintable("no such change signal: " + change));
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the one named without it. The profile is a member, so one profile and one store
// serve the whole run.
class TestStateValue : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startsWithInitialValues();
    void emptyStoreLoadsAndStopsLoadingOnce();
    void loadsNotesThenFoldersNewestFirst();
    void failedNoteLoadStillEndsLoading();
    void changeSignalsReloadOneList_data();
    void changeSignalsReloadOneList();
    void folderChangesOfOneTurnReloadOnce();
    void reloadLeavesTheSelectionAlone();
    void failedReloadKeepsTheList();
    void reloadEqualsAFullReload_data();
    void reloadEqualsAFullReload();
    void reloadAfterAPrunedLogEqualsAFullReload();
    void reloadAfterAResetEmptiesTheList();
    void failedChangeReadKeepsTheListUntilTheNextReload();
    void sortIsStableOnTheDateText();
    void firstLoadSortsAsAFullReload_data();
    void firstLoadSortsAsAFullReload();
    void readAheadCatchesUpOnLaterChanges();
    void firstScreenComesBeforeEveryNote();
    void anotherFolderChosenEarlyReadsEveryNoteAtOnce();
    void notesOfFoldersNotStoredCountInQuickNotes();
    void sharedInstanceIsOne();
    void recentlyDeletedLoadsAndFollowsItsSignals();
    void deletedNoteSelectionIsMarked();
    void settersSignalOnlyAChange_data();
    void settersSignalOnlyAChange();

private:
    ProfileFixture m_profile;
};

void TestStateValue::init() {
    // Runs before each test and data row. The tests that rename NoteListCD name it back before
    // their own checks; otherwise this statement would fail for all tests that follow.
    execSql("DELETE FROM FolderListCD; DELETE FROM NoteListCD; DELETE FROM RecentlyDeletedNote;");
}

void TestStateValue::recentlyDeletedLoadsAndFollowsItsSignals() {
    execSql("INSERT INTO RecentlyDeletedNote (id, title, createdAt, folderId, preview, deletedAt) VALUES"
            " ('old', 'Old', '2024-01-01 00:00:00 +0000', 'F', 'x', '2024-06-01 00:00:00 +0000');");
    OwnState own;
    NoteLibrary& library = own.library;
    waitLoaded(library);
    // Waited for separately, because waitLoaded() looks at the notes and the loading flag and says
    // nothing about this list.
    QTRY_COMPARE(library.recentlyDeletedList().size(), 1);
    QCOMPARE(library.recentlyDeletedList().first(),
             (tivra::data::DeletedNote{{"old", "Old", "2024-01-01 00:00:00 +0000", "F", "x"},
                                       "2024-06-01 00:00:00 +0000"}));
    execSql("INSERT INTO RecentlyDeletedNote (id, deletedAt) VALUES ('new', '2024-06-02 00:00:00 +0000');");
    // Created after the first load, so it counts the two later changes alone: 1 after the added
    // entry, 2 after the removed one.
    QSignalSpy changed(&library, &NoteLibrary::recentlyDeletedListChanged);
    announce("recentlyDeletedChanged");
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(library.recentlyDeletedList().size(), 2);
    QCOMPARE(library.recentlyDeletedList().first().note.id, QString("new")); // the latest deleted first
    // Entries removed for good are announced by Recently Deleted itself.
    execSql("DELETE FROM RecentlyDeletedNote WHERE id = 'old';");
    emit tivra::data::RecentlyDeleted::shared().changed();
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(library.recentlyDeletedList().size(), 1);
}

// Selecting a deleted note sets two things, the note and its mark, and each has its own signal.
// Selecting the equal note the normal way clears the mark, but the note's signal must stay at one,
// since listeners would otherwise take it for a new selection.
void TestStateValue::deletedNoteSelectionIsMarked() {
    OwnState own;
    StateValue& state = own.state;
    const Note note{"N", "T", "", "<p>x</p>", "F", ""};
    QSignalSpy marked(&state, &StateValue::selectedNoteDeletedChanged);
    QSignalSpy selected(&state, &StateValue::selectedNotesChanged);
    state.selectDeletedNote(note);
    QVERIFY(state.selectedNoteDeleted());
    QCOMPARE(state.selectedNotes(), note);
    QCOMPARE(marked.size(), 1);
    QCOMPARE(selected.size(), 1);
    // The same note selected as a stored one (restored): only the mark changes.
    state.setSelectedNotes(note);
    QVERIFY(!state.selectedNoteDeleted());
    QCOMPARE(marked.size(), 2);
    QCOMPARE(selected.size(), 1);
}

// The rows come from the class's own property table, starting at propertyOffset() to leave out
// what QObject declares. A new bool, QString or QStringList property is therefore tested without a
// change here, while one of another type stops at the validity check until a value is chosen for
// it.
void TestStateValue::settersSignalOnlyAChange_data() {
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    const QMetaObject& meta = StateValue::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QVariant value;
        if (property.metaType() == QMetaType::fromType<bool>())
            value = true;
        else if (property.metaType() == QMetaType::fromType<QString>())
            value = QStringLiteral("N1");
        else if (property.metaType() == QMetaType::fromType<QStringList>())
            value = QStringList{QStringLiteral("boldimage")};
        QVERIFY2(value.isValid(), property.name());
        QTest::newRow(property.name()) << QByteArray(property.name()) << value;
    }
}

void TestStateValue::settersSignalOnlyAChange() {
    // Every published field: a new value is signalled once, the same value again not at all, and
    // the old value back once more.
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    OwnState own;
    StateValue& state = own.state;
    // Reading, writing and watching all go through the property system, so the test covers the
    // declared setter and notify signal of a property and needs no code of its own for it.
    const QMetaProperty meta = state.metaObject()->property(state.metaObject()->indexOfProperty(property));
    QVERIFY(meta.hasNotifySignal());
    QSignalSpy changed(&state, meta.notifySignal());
    const QVariant initial = meta.read(&state);
    QVariant other = value;
    // Writing the value a property already has would signal nothing and the first count would stay
    // at 0. A flag that starts true is therefore set to false first and back to true at the end.
    // The signal count runs 1, 1, 2 in both cases.
    if (initial == value) // a flag that starts true
        other = QVariant(!value.toBool());
    QVERIFY(meta.write(&state, other));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(meta.read(&state), other);
    QVERIFY(meta.write(&state, other));
    QCOMPARE(changed.size(), 1);
    QVERIFY(meta.write(&state, initial));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(meta.read(&state), initial);
}

void TestStateValue::startsWithInitialValues() {
    // Nothing here turns the event loop, so the library is seen as it is right after construction:
    // loading, with neither list fetched. A wait placed before the checks would let the first load
    // arrive and change these values.
    OwnState own;
    NoteLibrary& library = own.library;
    StateValue& state = own.state;
    QVERIFY(state.isDrawerOpen());
    QVERIFY(!state.isSettingOpen());
    QVERIFY(state.selectedFolder().isEmpty());
    QVERIFY(state.selectedNotes().isEmpty());
    QVERIFY(library.isLoading());
    QVERIFY(!library.noteFetchCompleted());
    QVERIFY(!library.folderFetchCompleted());
    QCOMPARE(state.folderSelected(), std::optional<QString>("quick_notes"));
    QVERIFY(state.currentSelectedNote().isEmpty());
    QVERIFY(state.selectedArray().isEmpty());
    for (bool flag : {state.lockTypePopover(), state.setPinScreenPopover(), state.setPatternScreenPopover(),
                      state.loginPinScreenShow(), state.loginPatternScreenShow(),
                      state.defaultLockScreenShow(), state.showEnterNoteName(), state.askForPrivacy()})
        QVERIFY(!flag);
}

void TestStateValue::emptyStoreLoadsAndStopsLoadingOnce() {
    OwnState own;
    NoteLibrary& library = own.library;
    ChangeLog log(library);
    waitLoaded(library);
    QVERIFY(library.notesList().isEmpty());
    QVERIFY(library.folderList().isEmpty());
    QVERIFY(library.noteFetchCompleted());
    QVERIFY(library.folderFetchCompleted());
    // Both lists were empty before the load and are empty after it, so neither signals a change.
    // The single entry also shows that the end of loading is not announced again once the
    // remaining notes are read.
    QCOMPARE(log.events, QStringList{"loaded"});
}

// The older note has the later time of day, 23:59:59 against 10:00:00, so the order comes out
// right only if the date counts first. Folder dates are stored in another form than note dates,
// with a T and a Z.
void TestStateValue::loadsNotesThenFoldersNewestFirst() {
    execSql("INSERT INTO NoteListCD (id, createdAt) VALUES ('older', '2024-05-01 23:59:59 +0000'),"
            " ('newer', '2024-05-02 10:00:00 +0000');"
            "INSERT INTO FolderListCD (id, createdAt) VALUES ('F-old', '2024-01-01T00:00:00Z'),"
            " ('F-new', '2024-06-01T00:00:00Z');");
    OwnState own;
    NoteLibrary& library = own.library;
    ChangeLog log(library);
    waitLoaded(library);
    // The first screen (no note in Quick Notes, two without a folder), then every note.
    QCOMPARE(log.events, (QStringList{"notes", "folders", "loaded", "notes"}));
    QCOMPARE(noteIds(library), (QStringList{"newer", "older"}));
    QCOMPARE(folderIds(library), (QStringList{"F-new", "F-old"}));
}

// Renaming the table makes the reading of notes fail while folders can still be read. A failure
// must not leave the library loading forever: the fetch counts as completed, the list stays empty
// and no "notes" change is signalled. The table gets its name back before the first check.
void TestStateValue::failedNoteLoadStillEndsLoading() {
    execSql("INSERT INTO NoteListCD (id) VALUES ('N');"
            "INSERT INTO FolderListCD (id) VALUES ('F');"
            "ALTER TABLE NoteListCD RENAME TO NoteListCD_away;");
    OwnState own;
    NoteLibrary& library = own.library;
    ChangeLog log(library);
    waitLoaded(library);
    execSql("ALTER TABLE NoteListCD_away RENAME TO NoteListCD;");
    QVERIFY(library.notesList().isEmpty());
    QCOMPARE(folderIds(library), QStringList{"F"});
    QVERIFY(library.noteFetchCompleted());
    QCOMPARE(log.events, (QStringList{"folders", "loaded"}));
}

// `folders` names the list expected to follow the signal: true for the folder list, false for the
// notes.
void TestStateValue::changeSignalsReloadOneList_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("folders");
    QTest::newRow("foldersAdded") << "foldersAdded" << true;
    QTest::newRow("foldersRemoved") << "foldersRemoved" << true;
    QTest::newRow("foldersChanged") << "foldersChanged" << true;
    QTest::newRow("notesAdded") << "notesAdded" << false;
    QTest::newRow("notesChanged") << "notesChanged" << false;
    QTest::newRow("notesRemoved") << "notesRemoved" << false;
}

void TestStateValue::changeSignalsReloadOneList() {
    QFETCH(QString, change);
    QFETCH(bool, folders);
    OwnState own;
    NoteLibrary& library = own.library;
    waitLoaded(library);
    // Both tables get a row, but one kind of change is announced. The other list must still be
    // empty at the end, which shows that it was not read along with the first.
    execSql("INSERT INTO NoteListCD (id, createdAt) VALUES ('N', '2024-05-01 00:00:00 +0000');"
            "INSERT INTO FolderListCD (id, createdAt) VALUES ('F', '2024-05-01T00:00:00Z');");
    ChangeLog log(library);
    announce(change);
    announce(change); // twice in a row: the same result as once
    QTRY_COMPARE_WITH_TIMEOUT(log.events, QStringList{folders ? "folders" : "notes"}, 5000);
    // The wait above ends as soon as one reload is seen. These 50 ms give a second one, caused by
    // the repeated signal, the time to show up before the events are compared again.
    QTest::qWait(50);
    QCOMPARE(log.events, QStringList{folders ? "folders" : "notes"});
    QCOMPARE(folderIds(library), folders ? QStringList{"F"} : QStringList());
    QCOMPARE(noteIds(library), folders ? QStringList() : QStringList{"N"});
    QVERIFY(!library.isLoading());
}

namespace {
/// Counts the statements that read the folder list on the store's main connection.
int traceFolderReads(unsigned, void* count, void*, void* text) {
    // SQLite calls this as a statement starts, with the SQL as `text` and the test's counter as
    // `count`. The reading is recognised by this piece of its SQL, so rewording that query means
    // changing the piece here too, or the count stays 0.
    if (QByteArray(static_cast<const char*>(text)).contains("FROM FolderListCD ORDER BY"))
        ++*static_cast<int*>(count);
    return 0;
}
} // namespace

// The folders arrive one by one (a cloud delivery of thousands of them): the changes announced
// in one turn are caught up by one reading of the list, not one reading each.
void TestStateValue::folderChangesOfOneTurnReloadOnce() {
    OwnState own;
    NoteLibrary& library = own.library;
    waitLoaded(library);
    QString sql;
    for (int i = 0; i < 500; ++i)
        sql +=
            QStringLiteral("INSERT INTO FolderListCD (id, createdAt) VALUES ('F%1', '2024-05-01T00:00:00Z');")
                .arg(i);
    execSql(sql);
    ChangeLog log(library);
    int reads = 0;
    sqlite3* handle = tivra::data::LSManager::shared().viewContext().handle();
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, traceFolderReads, &reads);
    // Odd numbers announce an add and even ones a change, 250 of each, with no turn of the event
    // loop between them. Signals of different kinds must therefore be merged into one reading as
    // well.
    for (int i = 0; i < 500; ++i)
        announce(i % 2 ? "foldersAdded" : "foldersChanged");
    QTRY_COMPARE_WITH_TIMEOUT(library.folderList().size(), 500, 5000);
    QTest::qWait(50);
    // An empty mask takes the trace off, so the reading caused by the second part of the test is
    // not counted.
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    QCOMPARE(reads, 1);
    QCOMPARE(log.events, QStringList{"folders"});

    // A change announced after that reload reads the list again.
    execSql("DELETE FROM FolderListCD WHERE id = 'F0';");
    announce("foldersRemoved");
    QTRY_COMPARE_WITH_TIMEOUT(library.folderList().size(), 499, 5000);
}

void TestStateValue::reloadLeavesTheSelectionAlone() {
    execSql("INSERT INTO NoteListCD (id) VALUES ('N');"
            "INSERT INTO FolderListCD (id) VALUES ('F');"
            "INSERT INTO FolderListCD (id) VALUES ('G');");
    OwnState own;
    NoteLibrary& library = own.library;
    StateValue& state = own.state;
    waitLoaded(library);
    // The selected folder and note carry texts that their stored rows lack, such as the name
    // "Work". If a reload refreshed the selection from the store, or cleared it because note N is
    // gone, the comparisons below would fail.
    const FolderModel folder{"F", "U", "Work", ""};
    const Note note{"N", "t", "", "<p>c</p>", "F", ""};
    state.setSelectedFolder(folder);
    state.setFolderSelected(QString("F"));
    state.setSelectedNotes(note);
    state.setCurrentSelectedNote("N");
    execSql("DELETE FROM NoteListCD; DELETE FROM FolderListCD WHERE id = 'G';");
    announce("foldersRemoved");
    announce("notesRemoved");
    QTRY_VERIFY_WITH_TIMEOUT(library.notesList().isEmpty() && library.folderList().size() == 1, 5000);
    QCOMPARE(state.selectedFolder(), folder);
    QCOMPARE(state.folderSelected(), std::optional<QString>("F"));
    QCOMPARE(state.selectedNotes(), note);
    QCOMPARE(state.currentSelectedNote(), QString("N"));

    // The selected folder itself gone (deleted here or by the cloud): Quick Notes is selected in
    // its place, in the list and in the sidebar; the open note stays open.
    tivra::core::Settings::shared().setUserID("U");
    // The user's id is set before this delete because the Quick Notes folder selected as a
    // replacement carries it. It is removed again at the end, so that later tests do not run with
    // this user.
    execSql("DELETE FROM FolderListCD;");
    announce("foldersRemoved");
    QTRY_VERIFY_WITH_TIMEOUT(library.folderList().isEmpty(), 5000);
    QCOMPARE(state.selectedFolder(), FolderModel::quickNotes("U"));
    QCOMPARE(state.folderSelected(), std::optional<QString>("quick_notes"));
    QCOMPARE(state.selectedNotes(), note);
    QCOMPARE(state.currentSelectedNote(), QString("N"));
    tivra::core::Settings::shared().remove(tivra::core::SettingsKey::userID);
}

// The reload runs and fails during the 50 ms in which the table is away. An unreadable store must
// not be taken for an empty one, so N stays in the list.
void TestStateValue::failedReloadKeepsTheList() {
    execSql("INSERT INTO NoteListCD (id) VALUES ('N');");
    OwnState own;
    NoteLibrary& library = own.library;
    waitLoaded(library);
    execSql("ALTER TABLE NoteListCD RENAME TO NoteListCD_away;");
    announce("notesChanged");
    QTest::qWait(50);
    execSql("ALTER TABLE NoteListCD_away RENAME TO NoteListCD;");
    QCOMPARE(noteIds(library), QStringList{"N"});
}

// Three signals, two origins of the writes and two sizes give twelve rows. The writes are the same
// mix for all three signals: whichever one arrives, adds, changes and deletes all have to be
// found.
void TestStateValue::reloadEqualsAFullReload_data() {
    QTest::addColumn<QString>("notification");
    QTest::addColumn<bool>("elsewhere");
    QTest::addColumn<int>("extra");
    for (const char* notification : {"notesAdded", "notesChanged", "notesRemoved"}) {
        for (bool elsewhere : {false, true}) {
            for (int extra : {0, 200}) {
                QTest::addRow("%s %s extra=%d", notification,
                              elsewhere ? "another connection" : "this process", extra)
                    << notification << elsewhere << extra;
            }
        }
    }
}

void TestStateValue::reloadEqualsAFullReload() {
    QFETCH(QString, notification);
    QFETCH(bool, elsewhere);
    QFETCH(int, extra);
    execSql(fourNotes);
    OwnState own;
    NoteLibrary& library = own.library;
    StateValue& state = own.state;
    waitLoaded(library);
    QCOMPARE(noteIds(library), (QStringList{"B", "A", "C", "D"}));
    const Note note{"A", "a", "2024-05-01 10:00:00 +0000", "<p>a</p>", "F1", ""};
    state.setSelectedNotes(note);
    state.setCurrentSelectedNote("A");

    // The writes form one transaction, so a reader sees all of them or none, and exactly one
    // "notes" change is expected for the whole batch.
    ChangeLog log(library);
    if (elsewhere)
        execElsewhere("BEGIN;" + mixedWrites(extra) + "COMMIT;");
    else
        execSql("BEGIN;" + mixedWrites(extra) + "COMMIT;");
    announce(notification);
    QTRY_COMPARE_WITH_TIMEOUT(log.events, QStringList{"notes"}, 5000);
    QCOMPARE(library.notesList(), fullReload());
    // Four notes, plus E, F, G and 'bare', minus C and G, make six; with `extra` at 200 the list
    // holds 206.
    QCOMPARE(library.notesList().size(), 6 + extra);
    // A now has other content in the store, yet the selected note keeps the text it was selected
    // with: a reload changes the list and leaves the open note alone.
    QCOMPARE(state.selectedNotes(), note);
    QCOMPARE(state.currentSelectedNote(), QString("A"));

    // Another round on top of the first: a content change and a delete.
    execElsewhere(
        "UPDATE NoteListCD SET content = '<p>b2</p>' WHERE id = 'B'; DELETE FROM NoteListCD WHERE id = 'F';");
    announce(notification);
    QTRY_COMPARE_WITH_TIMEOUT(log.events, (QStringList{"notes", "notes"}), 5000);
    QCOMPARE(library.notesList(), fullReload());
    // Looked up by id because B's place depends on how many of the extra notes are newer. The
    // preview "b2" is the new content without its tags, so the changed row was really read again.
    const qsizetype b = noteIds(library).indexOf("B");
    QVERIFY(b >= 0);
    QCOMPARE(library.notesList().at(b).preview, QString("b2"));
    QVERIFY(!noteIds(library).contains("F"));
}

void TestStateValue::reloadAfterAPrunedLogEqualsAFullReload() {
    execSql(fourNotes);
    OwnState own;
    NoteLibrary& library = own.library;
    waitLoaded(library);
    QString sql = "BEGIN;";
    // The day is i % 9 + 1: P0 gets 05-01, P8 gets 05-09 and P9 05-01 again, so well over a
    // thousand notes share each date and their order among themselves is tested too.
    for (int i = 0; i < 11000; ++i)
        sql += QStringLiteral(
                   "INSERT INTO NoteListCD (createdAt, id) VALUES ('2024-05-0%1 00:00:00 +0000', 'P%2');")
                   .arg(i % 9 + 1)
                   .arg(i);
    execElsewhere(sql + "DELETE FROM NoteListCD WHERE id = 'B'; COMMIT;");
    announce("notesAdded");
    // Four notes plus 11000 minus the deleted B. B's delete is the last write of this long
    // transaction, so it must be noticed behind all the adds. The size is waited for first, since
    // the full comparison reads the whole table.
    QTRY_COMPARE_WITH_TIMEOUT(library.notesList().size(), 11003, 10000);
    QCOMPARE(library.notesList(), fullReload());
}

void TestStateValue::reloadAfterAResetEmptiesTheList() {
    execSql(fourNotes);
    OwnState own;
    NoteLibrary& library = own.library;
    waitLoaded(library);
    QCOMPARE(library.notesList().size(), 4);
    bool done = false;
    // The reset answers through a callback that writes to a local variable, so the test waits for
    // it before announcing anything. The signal is still sent by hand afterwards to make the
    // library look at the store.
    tivra::data::LSManager::shared().resetLocalStore([&done](const tivra::core::Result<void>& result) {
        QVERIFY(result.isSuccess());
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    announce("notesRemoved");
    QTRY_VERIFY_WITH_TIMEOUT(library.notesList().isEmpty(), 5000);
    // The same four ids return to the store after the reset. The library has to show them again
    // and must not go by what it had read before the reset.
    execSql(fourNotes);
    announce("notesAdded");
    QTRY_COMPARE_WITH_TIMEOUT(noteIds(library), (QStringList{"B", "A", "C", "D"}), 5000);
}

void TestStateValue::failedChangeReadKeepsTheListUntilTheNextReload() {
    execSql(fourNotes);
    OwnState own;
    NoteLibrary& library = own.library;
    waitLoaded(library);
    const QList<NoteListItem> before = library.notesList();
    // The delete succeeds before the table is taken away, so the store has already lost A when the
    // reload fails. The list must stay as it was, with A still in it.
    execSql("DELETE FROM NoteListCD WHERE id = 'A'; ALTER TABLE NoteListCD RENAME TO NoteListCD_away;");
    announce("notesRemoved");
    QTest::qWait(50);
    execSql("ALTER TABLE NoteListCD_away RENAME TO NoteListCD;");
    QCOMPARE(library.notesList(), before);
    // The changes missed are picked up by the next reload.
    announce("notesChanged");
    // No further row was written, so A can go only if the failed reading did not count its delete
    // as seen. A library that moved on after the failure would keep A for good.
    QTRY_COMPARE_WITH_TIMEOUT(noteIds(library), (QStringList{"B", "C", "D"}), 5000);
    QCOMPARE(library.notesList(), fullReload());
}

// The text alone decides: b is a day later although its time of day is earlier. The notes a and c
// have equal dates and keep their given order, and d, without a date, comes last.
void TestStateValue::sortIsStableOnTheDateText() {
    QList<Note> notes{{"a", "", "2024-05-01 23:59:59 +0000", "", "", ""},
                      {"b", "", "2024-05-02 10:00:00 +0000", "", "", ""},
                      {"c", "", "2024-05-01 23:59:59 +0000", "", "", ""},
                      {"d", "", "", "", "", ""}};
    NoteLibrary::sortNewestFirst(notes);
    QStringList order;
    for (const Note& note : notes)
        order << note.id;
    QCOMPARE(order, (QStringList{"b", "a", "c", "d"}));
}

void TestStateValue::firstLoadSortsAsAFullReload_data() {
    // Each row lists date, folder and id. In the first set B is newest, F follows by one second,
    // then A, C and E with equal dates in store order, and D is last; sorting by folder would put
    // E before C and A.
    QTest::addColumn<QString>("rows");
    // Rows inserted out of date order, over several folders, so that no read gives them sorted.
    QTest::newRow("stored form, equal dates by store order")
        << "('2024-05-01 10:00:00 +0000', 'F2', 'A'), ('2024-05-03 09:00:00 +0000', 'F1', 'B'),"
           " ('2024-05-01 10:00:00 +0000', 'F1', 'C'), ('2023-12-31 23:59:59 +0000', 'F3', 'D'),"
           " ('2024-05-01 10:00:00 +0000', 'F0', 'E'), ('2024-05-01 10:00:01 +0000', 'F2', 'F')";
    // Compared as text, B comes first, since a T sorts after a space. D follows because "+0100" is
    // greater than "+0000", although as a moment in time it lies an hour before A and C.
    QTest::newRow("one date in another form sorts all by the text")
        << "('2024-05-01 10:00:00 +0000', 'F2', 'A'), ('2024-05-01T11:00:00Z', 'F1', 'B'),"
           " ('2024-05-01 10:00:00 +0000', 'F1', 'C'), ('2024-05-01 10:00:00 +0100', 'F3', 'D')";
    // A missing date and an empty one both sort behind the dated notes, so D and A lead the list.
    QTest::newRow("dates missing or empty")
        << "('2024-05-01 10:00:00 +0000', 'F2', 'A'), (NULL, 'F1', 'B'), ('', 'F1', 'C'),"
           " ('2024-05-02 10:00:00 +0000', 'F1', 'D')";
}

void TestStateValue::firstLoadSortsAsAFullReload() {
    QFETCH(QString, rows);
    execSql(QStringLiteral("INSERT INTO NoteListCD (createdAt, folderId, id) VALUES %1;").arg(rows));
    OwnState own;
    NoteLibrary& library = own.library;
    waitLoaded(library);
    // The first load is compared with the separate reading and sorting in fullReload(), so the two
    // ways to a sorted list have to agree on equal, odd and missing dates.
    QCOMPARE(library.notesList(), fullReload());
}

void TestStateValue::readAheadCatchesUpOnLaterChanges() {
    execSql(
        "INSERT INTO NoteListCD (createdAt, folderId, id) VALUES ('2024-05-01 10:00:00 +0000', 'F', 'read');"
        "INSERT INTO FolderListCD (createdAt, id) VALUES ('2024-01-01T00:00:00Z', 'F');");
    // The read starts before the state exists, as the app's start does; what is written after it
    // (here by another connection, as another process would) still reaches the lists.
    tivra::data::StoredListsReader::readAhead(tivra::data::quickNotesFolderId);
    // Gives the reading started above time to finish, so that the rows written next are later than
    // what it saw and have to be caught up on.
    QTest::qWait(300);
    execElsewhere(
        "INSERT INTO NoteListCD (createdAt, folderId, id) VALUES ('2024-05-02 10:00:00 +0000', 'G', 'later');"
        "INSERT INTO FolderListCD (createdAt, id) VALUES ('2024-02-01T00:00:00Z', 'G');");
    OwnState own;
    NoteLibrary& library = own.library;
    waitLoaded(library);
    // The lists may first show what was read ahead and take in the later rows afterwards, so both
    // are waited for here instead of compared at once.
    QTRY_COMPARE(noteIds(library), (QStringList{"later", "read"}));
    QTRY_COMPARE(folderIds(library), (QStringList{"G", "F"}));
}

void TestStateValue::firstScreenComesBeforeEveryNote() {
    execSql(QString(fourNotes) +
            "INSERT INTO NoteListCD (content, createdAt, folderId, id, title) VALUES"
            " ('<p>q1</p>', '2024-03-01 10:00:00 +0000', 'quick_notes', 'Q1', 'q1'),"
            " ('<p>q2</p>', '2024-06-01 10:00:00 +0000', 'quick_notes', 'Q2', 'q2'),"
            " ('<p>n</p>', '2024-02-01 10:00:00 +0000', NULL, 'N0', 'n0'),"
            " ('<p>e</p>', '2024-01-15 10:00:00 +0000', '', 'E0', 'e0');"
            "INSERT INTO FolderListCD (createdAt, id) VALUES ('2024-01-01T00:00:00Z', 'F1');");
    OwnState own;
    NoteLibrary& library = own.library;
    // The hold has to be set before the first load is awaited. It keeps the remaining notes back,
    // so that the state between the first screen and the full list can be looked at without a
    // race.
    library.holdFullLoad();
    ChangeLog log(library);
    // No turn of the event loop: the first screen is taken over inside the wait, as a window
    // about to be painted for the first time does: Quick Notes' notes, every folder and count.
    library.awaitFirstLoad(std::chrono::seconds(10));
    QVERIFY(!library.isLoading());
    QVERIFY(library.folderFetchCompleted());
    QVERIFY(!library.noteFetchCompleted());
    QCOMPARE(noteIds(library), (QStringList{"Q2", "Q1"}));
    // The counts already cover all eight notes while the list holds two: 2 in Quick Notes, 4 in F1
    // and 2 without a folder. A sidebar can thus show final numbers from the first screen on.
    QCOMPARE(library.noteCounts(), (QHash<QString, int>{{"quick_notes", 2}, {"F1", 4}, {"", 2}}));
    QCOMPARE(folderIds(library), QStringList{"F1"});
    QCOMPARE(log.events, (QStringList{"notes", "folders", "loaded"}));
    // Held, every note waits (the read's own delivery of the first screen changes nothing).
    QTest::qWait(300);
    library.awaitFirstLoad(std::chrono::seconds(1));
    QVERIFY(!library.noteFetchCompleted());
    QCOMPARE(log.events, (QStringList{"notes", "folders", "loaded"}));
    // Released, every note comes, in the lists' order, with the same counts.
    library.releaseFullLoad();
    // After the release the list is ordered by date across all folders, so Q2 from June leads and
    // Q1 from March stands behind the four notes of F1. The counts must not change, and one more
    // "notes" is the only new event.
    QTRY_VERIFY_WITH_TIMEOUT(library.noteFetchCompleted(), 5000);
    QCOMPARE(noteIds(library), (QStringList{"Q2", "B", "A", "C", "D", "Q1", "N0", "E0"}));
    QCOMPARE(library.notesList(), fullReload());
    QCOMPARE(library.noteCounts(), (QHash<QString, int>{{"quick_notes", 2}, {"F1", 4}, {"", 2}}));
    QCOMPARE(log.events, (QStringList{"notes", "folders", "loaded", "notes"}));
}

void TestStateValue::anotherFolderChosenEarlyReadsEveryNoteAtOnce() {
    execSql(QString(fourNotes) +
            "INSERT INTO FolderListCD (createdAt, id) VALUES ('2024-01-01T00:00:00Z', 'F1');");
    OwnState own;
    NoteLibrary& library = own.library;
    StateValue& state = own.state;
    // The hold is set and never released by this test, so what ends it is the choice of a folder
    // below.
    library.holdFullLoad();
    library.awaitFirstLoad(std::chrono::seconds(10));
    QVERIFY(!library.isLoading());
    // All four notes lie in F1, which is stored, so the first screen of Quick Notes has none to
    // show, while the count of F1 is already known.
    QVERIFY(library.notesList().isEmpty());
    QCOMPARE(library.noteCounts(), (QHash<QString, int>{{"F1", 4}}));
    // The window's hold would last a second; a click on a folder ends it.
    state.setSelectedFolder(FolderModel{"F1", "", "F1", "2024-01-01T00:00:00Z"});
    // The limit of 700 ms is shorter than the one second the hold would last, so a library that
    // simply waited for its end would fail here.
    QTRY_VERIFY_WITH_TIMEOUT(library.noteFetchCompleted(), 700);
    QCOMPARE(noteIds(library), (QStringList{"B", "A", "C", "D"}));
}

// Compares addresses, not contents: two calls must give the same object, and the shared state must
// sit on the shared library and not on one of its own.
void TestStateValue::sharedInstanceIsOne() {
    QCOMPARE(&StateValue::shared(), &StateValue::shared());
    QCOMPARE(&StateValue::shared().library(), &NoteLibrary::shared());
    // Waits for the shared library's first load, so that it is not still reading when the next
    // test empties the tables.
    waitLoaded(NoteLibrary::shared());
}

// Supplies main() with an application object that has an event loop but needs no display. The
// member defined below belongs to a class already declared in full, so it may follow this line.
QTEST_GUILESS_MAIN(TestStateValue)
void TestStateValue::notesOfFoldersNotStoredCountInQuickNotes() {
    // Read from a real store: the notes of F1 (not stored) and those with no folder count where
    // they show, in Quick Notes, from the first screen on; the folder arriving takes its notes.
    execSql(QString(fourNotes) +
            "INSERT INTO NoteListCD (content, createdAt, folderId, id, title) VALUES"
            " ('<p>q</p>', '2024-03-01 10:00:00 +0000', 'quick_notes', 'Q1', 'q1'),"
            " ('<p>n</p>', '2024-02-01 10:00:00 +0000', NULL, 'N0', 'n0'),"
            " ('<p>e</p>', '2024-01-15 10:00:00 +0000', '', 'E0', 'e0');"
            "INSERT INTO FolderListCD (createdAt, id) VALUES ('2024-01-01T00:00:00Z', 'G');");
    OwnState own;
    NoteLibrary& library = own.library;
    library.holdFullLoad();
    library.awaitFirstLoad(std::chrono::seconds(10));
    // All seven notes count in Quick Notes: Q1, the four of F1, whose folder is not stored, and
    // the two without a folder. G is stored but has no notes and does not appear.
    QCOMPARE(library.shownNoteCounts(), (QHash<QString, int>{{"quick_notes", 7}}));
    // The first screen of Quick Notes holds the notes of the folder not stored too (those
    // without any folder, left by older makes only, come with every note).
    QCOMPARE(noteIds(library), (QStringList{"B", "A", "C", "D", "Q1"}));
    library.releaseFullLoad();
    waitLoaded(library);
    // The full load brings in N0 and E0 but leaves the shown counts as they were. noteCounts()
    // goes by the folder written in each note, 1, 4 and 2, while the shown counts add all of these
    // up under Quick Notes.
    QCOMPARE(library.shownNoteCounts(), (QHash<QString, int>{{"quick_notes", 7}}));
    QCOMPARE(library.noteCounts(), (QHash<QString, int>{{"quick_notes", 1}, {"F1", 4}, {"", 2}}));
    QCOMPARE(library.shownFolderOf("F1"), QStringLiteral("quick_notes"));
    QCOMPARE(library.shownFolderOf("G"), QStringLiteral("G"));

    // Storing F1 moves its four notes out of Quick Notes, 7 - 4 = 3. The folder signal alone has
    // to bring this about, since no note was written or announced.
    execSql("INSERT INTO FolderListCD (createdAt, id) VALUES ('2024-02-01T00:00:00Z', 'F1');");
    announce("foldersAdded");
    QTRY_COMPARE_WITH_TIMEOUT(library.shownNoteCounts(), (QHash<QString, int>{{"quick_notes", 3}, {"F1", 4}}),
                              5000);
    QCOMPARE(library.shownFolderOf("F1"), QStringLiteral("F1"));
    // The list holds the notes of all folders, so a note that moves to another folder's count
    // keeps its place here.
    QCOMPARE(noteIds(library), (QStringList{"B", "A", "C", "D", "Q1", "N0", "E0"}));
}

#include "tst_statevalue.moc"

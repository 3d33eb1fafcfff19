#include "app/statevalue.h"
#include "common/profilefixture.h"
#include "core/notificationcenter.h"
#include "data/lsmanager.h"

#include <QtTest>
#include <sqlite3.h>

using namespace tivra::app;
using tivra::data::FolderModel;
using tivra::data::Note;

namespace {

void execSql(const QString& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(tivra::data::LSManager::shared().viewContext().handle(), sql.toUtf8().constData(),
                                nullptr, nullptr, &message);
    QVERIFY2(rc == SQLITE_OK, message);
}

QStringList noteIds(const StateValue& state) {
    QStringList ids;
    for (const Note& note : state.notesList())
        ids << note.id;
    return ids;
}

QStringList folderIds(const StateValue& state) {
    QStringList ids;
    for (const FolderModel& folder : state.folderList())
        ids << folder.id;
    return ids;
}

/// Records the order in which a state's lists and loading flag change.
class ChangeLog {
public:
    explicit ChangeLog(StateValue& state) {
        QObject::connect(&state, &StateValue::notesListChanged, &state, [this] { events << "notes"; });
        QObject::connect(&state, &StateValue::folderListChanged, &state, [this] { events << "folders"; });
        QObject::connect(&state, &StateValue::isLoadingChanged, &state, [this, &state] {
            events << (state.isLoading() ? "loading" : "loaded");
        });
    }
    QStringList events;
};

void waitLoaded(const StateValue& state) {
    QTRY_VERIFY_WITH_TIMEOUT(!state.isLoading(), 5000);
    QCoreApplication::processEvents();
}

} // namespace

class TestStateValue : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startsWithInitialValues();
    void emptyStoreLoadsAndStopsLoadingOnce();
    void loadsNotesThenFoldersNewestFirst();
    void failedNoteLoadStillEndsLoading();
    void notificationsReloadOneList_data();
    void notificationsReloadOneList();
    void reloadLeavesTheSelectionAlone();
    void failedReloadKeepsTheList();
    void sortIsStableOnTheDateText();
    void sharedInstanceIsOne();

private:
    ProfileFixture m_profile;
};

void TestStateValue::init() {
    execSql("DELETE FROM FolderListCD; DELETE FROM NoteListCD;");
}

void TestStateValue::startsWithInitialValues() {
    StateValue state;
    QVERIFY(state.isDrawerOpen());
    QVERIFY(!state.isSettingOpen());
    QVERIFY(state.selectedFolder().isEmpty());
    QVERIFY(state.selectedNotes().isEmpty());
    QVERIFY(state.isLoading());
    QVERIFY(!state.noteFetchCompleted());
    QVERIFY(!state.folderFetchCompleted());
    QCOMPARE(state.folderSelected(), std::optional<QString>("quick_notes"));
    QVERIFY(state.currentSelectedNote().isEmpty());
    QVERIFY(state.selectedArray().isEmpty());
    for (bool flag : {state.lockTypePopover(), state.setPinScreenPopover(), state.setPatternScreenPopover(),
                      state.loginPinScreenShow(), state.loginPatternScreenShow(), state.defaultLockScreenShow(),
                      state.showEnterNoteName(), state.askForPrivacy()})
        QVERIFY(!flag);
}

void TestStateValue::emptyStoreLoadsAndStopsLoadingOnce() {
    StateValue state;
    ChangeLog log(state);
    waitLoaded(state);
    QVERIFY(state.notesList().isEmpty());
    QVERIFY(state.folderList().isEmpty());
    QVERIFY(state.noteFetchCompleted());
    QVERIFY(state.folderFetchCompleted());
    QCOMPARE(log.events, QStringList{"loaded"});
}

void TestStateValue::loadsNotesThenFoldersNewestFirst() {
    execSql("INSERT INTO NoteListCD (id, createdAt) VALUES ('older', '2024-05-01 23:59:59 +0000'),"
            " ('newer', '2024-05-02 10:00:00 +0000');"
            "INSERT INTO FolderListCD (id, createdAt) VALUES ('F-old', '2024-01-01T00:00:00Z'),"
            " ('F-new', '2024-06-01T00:00:00Z');");
    StateValue state;
    ChangeLog log(state);
    waitLoaded(state);
    QCOMPARE(log.events, (QStringList{"notes", "folders", "loaded"}));
    QCOMPARE(noteIds(state), (QStringList{"newer", "older"}));
    QCOMPARE(folderIds(state), (QStringList{"F-new", "F-old"}));
}

void TestStateValue::failedNoteLoadStillEndsLoading() {
    execSql("INSERT INTO NoteListCD (id) VALUES ('N');"
            "INSERT INTO FolderListCD (id) VALUES ('F');"
            "ALTER TABLE NoteListCD RENAME TO NoteListCD_away;");
    StateValue state;
    ChangeLog log(state);
    waitLoaded(state);
    execSql("ALTER TABLE NoteListCD_away RENAME TO NoteListCD;");
    QVERIFY(state.notesList().isEmpty());
    QCOMPARE(folderIds(state), QStringList{"F"});
    QVERIFY(state.noteFetchCompleted());
    QCOMPARE(log.events, (QStringList{"folders", "loaded"}));
}

void TestStateValue::notificationsReloadOneList_data() {
    QTest::addColumn<QString>("notification");
    QTest::addColumn<bool>("folders");
    QTest::newRow("NewFolderAdded") << "NewFolderAdded" << true;
    QTest::newRow("FolderRemoved") << "FolderRemoved" << true;
    QTest::newRow("FolderModified") << "FolderModified" << true;
    QTest::newRow("newNoteAdded") << "newNoteAdded" << false;
    QTest::newRow("noteModified") << "noteModified" << false;
    QTest::newRow("noteRemoved") << "noteRemoved" << false;
}

void TestStateValue::notificationsReloadOneList() {
    QFETCH(QString, notification);
    QFETCH(bool, folders);
    StateValue state;
    waitLoaded(state);
    execSql("INSERT INTO NoteListCD (id, createdAt) VALUES ('N', '2024-05-01 00:00:00 +0000');"
            "INSERT INTO FolderListCD (id, createdAt) VALUES ('F', '2024-05-01T00:00:00Z');");
    ChangeLog log(state);
    auto& center = tivra::core::NotificationCenter::defaultCenter();
    center.post(notification);
    center.post(notification); // twice in a row: two reloads, the same result
    QTRY_COMPARE_WITH_TIMEOUT(log.events, QStringList{folders ? "folders" : "notes"}, 5000);
    QTest::qWait(50);
    QCOMPARE(log.events, QStringList{folders ? "folders" : "notes"});
    QCOMPARE(folderIds(state), folders ? QStringList{"F"} : QStringList());
    QCOMPARE(noteIds(state), folders ? QStringList() : QStringList{"N"});
    QVERIFY(!state.isLoading());
}

void TestStateValue::reloadLeavesTheSelectionAlone() {
    execSql("INSERT INTO NoteListCD (id) VALUES ('N');"
            "INSERT INTO FolderListCD (id) VALUES ('F');");
    StateValue state;
    waitLoaded(state);
    const FolderModel folder{"F", "U", "Work", ""};
    const Note note{"N", "t", "", "<p>c</p>", "F", ""};
    state.setSelectedFolder(folder);
    state.setFolderSelected(QString("F"));
    state.setSelectedNotes(note);
    state.setCurrentSelectedNote("N");
    execSql("DELETE FROM NoteListCD; DELETE FROM FolderListCD;");
    auto& center = tivra::core::NotificationCenter::defaultCenter();
    center.post("FolderRemoved");
    center.post("noteRemoved");
    QTRY_VERIFY_WITH_TIMEOUT(state.notesList().isEmpty() && state.folderList().isEmpty(), 5000);
    QCOMPARE(state.selectedFolder(), folder);
    QCOMPARE(state.folderSelected(), std::optional<QString>("F"));
    QCOMPARE(state.selectedNotes(), note);
    QCOMPARE(state.currentSelectedNote(), QString("N"));
}

void TestStateValue::failedReloadKeepsTheList() {
    execSql("INSERT INTO NoteListCD (id) VALUES ('N');");
    StateValue state;
    waitLoaded(state);
    execSql("ALTER TABLE NoteListCD RENAME TO NoteListCD_away;");
    tivra::core::NotificationCenter::defaultCenter().post("noteModified");
    QTest::qWait(50);
    execSql("ALTER TABLE NoteListCD_away RENAME TO NoteListCD;");
    QCOMPARE(noteIds(state), QStringList{"N"});
}

void TestStateValue::sortIsStableOnTheDateText() {
    QList<Note> notes{{"a", "", "2024-05-01 23:59:59 +0000", "", "", ""},
                      {"b", "", "2024-05-02 10:00:00 +0000", "", "", ""},
                      {"c", "", "2024-05-01 23:59:59 +0000", "", "", ""},
                      {"d", "", "", "", "", ""}};
    StateValue::sortNewestFirst(notes);
    QStringList order;
    for (const Note& note : notes)
        order << note.id;
    QCOMPARE(order, (QStringList{"b", "a", "c", "d"}));
}

void TestStateValue::sharedInstanceIsOne() {
    QCOMPARE(&StateValue::shared(), &StateValue::shared());
    waitLoaded(StateValue::shared());
}

QTEST_GUILESS_MAIN(TestStateValue)
#include "tst_statevalue.moc"

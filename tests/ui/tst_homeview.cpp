/*
 * Drives a real home window through its buttons, shortcuts and shared flags, then checks the
 * outcome in three places: the visible widgets, the shared application state and the rows in the
 * note store. Before each test the state is put back to a known start, and the test then builds
 * its own window, so whatever a window must find at birth is set before it is made. Stored notes
 * are not cleared between tests, so checks use distinct ids or compare counts before and after.
 * Work that finishes later is awaited by polling; proof that nothing happened is a short fixed
 * wait followed by a check.
 */
#include "app/notelibrary.h"
#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "common/profilefixture.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "core/statement.h"
#include "data/folderlsmanager.h"
#include "data/lsmanager.h"
#include "data/notelistcd.h"
#include "data/noteslsmanager.h"
#include "data/pendingchanges.h"
#include "sync/cloudconfiguration.h"
#include "ui/common/customheaderbutton.h"
#include "ui/common/messagepopover.h"
#include "ui/common/popover.h"
#include "ui/home/emptynoteview.h"
#include "ui/home/hometoolbar.h"
#include "ui/home/homeview.h"
#include "ui/home/notenameprompt.h"

#include <QAction>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>

using namespace tivra;
using tivra::app::StateValue;
using tivra::data::Note;
using tivra::ui::home::CustomHeaderButton;
using tivra::ui::home::EmptyNoteView;
using tivra::ui::home::HomeView;
using tivra::ui::home::NoteNamePrompt;

namespace {

/// The stored note with that id, read straight from the store file's context.
std::optional<Note> storedNote(const QString& id) {
    // The column order here is the order in which the fields are read below, so the two must
    // change together.
    auto statement = data::LSManager::shared().viewContext().query(
        QStringLiteral("SELECT id, title, createdAt, content, folderId FROM NoteListCD WHERE id = ?"));
    // Bound parameters count from 1, while the result columns below count from 0.
    statement->bind(1, id);
    if (!statement->next())
        return std::nullopt;
    // The user id is not selected and stays empty, so a note read here is compared field by field
    // rather than as a whole.
    return Note{statement->text(0), statement->text(1), statement->text(2),
                statement->text(3), statement->text(4), QString()};
}

// Returns -1 when the query gives no row, which cannot be mistaken for an empty table's 0.
int storedNoteCount() {
    auto statement =
        data::LSManager::shared().viewContext().query(QStringLiteral("SELECT count(*) FROM NoteListCD"));
    return statement->next() ? int(statement->integer(0)) : -1;
}

/// Stores a note through the repository and waits for it.
void store(const Note& note) {
    // The callback sets this through a reference, so the function has to stay here until the
    // callback has run. On a timeout the macro records the failure and returns from this helper
    // alone.
    bool done = false;
    core::performOnMain([&] {
        data::NotesLSManager::shared().addNote(note, true, [&](const core::Result<bool>&) { done = true; });
    });
    QTRY_VERIFY(done);
}

// Title and content are predictable from the arguments: id "DEL-1" gives the title "Title DEL-1".
// The user id is left empty and the folder is Quick Notes.
Note sampleNote(const QString& id, const QString& content) {
    return Note{id,      QStringLiteral("Title ") + id, QStringLiteral("2024-05-01 10:00:00 +0000"),
                content, QStringLiteral("quick_notes"), QString()};
}

/// Counts the emissions of one of the note repository's change signals while alive.
class ChangeCounter {
public:
    // Takes the signal as a member pointer, so one class serves added, changed and removed. It
    // counts emissions and not notes: one signal carrying three ids adds 1.
    explicit ChangeCounter(void (data::NotesLSManager::*changed)(const QStringList&)) {
        QObject::connect(&data::NotesLSManager::shared(), changed, &m_context, [this] { ++count; });
    }
    int count = 0;

private:
    // The receiver of the connection. When the counter goes out of scope this object dies and Qt
    // drops the connection, so the lambda cannot touch a dead counter through the long-lived
    // repository.
    QObject m_context;
};

} // namespace

// Qt Test runs the private slots as tests in the order declared; a slot ending in _data supplies
// the rows for the test of the same name.
class TestHomeView : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and before each data row, so a row never starts with the flags of the
    // row before it.
    void init();
    void cleanup();

    void windowLimitsFollowTheScreen();
    void nameValidation_data();
    void nameValidation();
    void newNoteGoesToSelectedFolderOrQuickNotes_data();
    void newNoteGoesToSelectedFolderOrQuickNotes();
    void everyRejectedPressSchedulesItsOwnClearing();
    void writeBackOfPreviousNote_data();
    void writeBackOfPreviousNote();
    void deletionFlow();
    void failedDeletionKeepsTheNote();
    void toolbarReducedWhileLockedOrAsking_data();
    void toolbarReducedWhileLockedOrAsking();
    void addNoteInertWhileCreatingFolder();
    void keyboardShortcuts();
    void escapeClosesThePromptAndClearsItsFlag();
    void returnInNameFieldPressesCreate();
    void iconButtonsAreDescribed();
    void iconButtonLetterBoxesWideImages();
    void emptyNoteViewTexts();
    void regionsFollowTheirFlags();

private:
    std::unique_ptr<HomeView> makeView();

    // Declared before the view, hence destroyed after it: the window never outlives the profile it
    // works in.
    ProfileFixture m_profile;
    std::unique_ptr<HomeView> m_view;
};

// Puts back the shared singletons the tests alter. A flag or setting that a new test changes
// belongs here too, or it leaks into the tests after it.
void TestHomeView::init() {
    // The old window goes first, so that it does not react to the resets below, for instance by
    // writing back a note when the selection is emptied.
    m_view.reset();
    StateValue& state = StateValue::shared();
    state.setSelectedNotes(Note{});
    state.setSelectedFolder(data::FolderModel{});
    state.setFolderSelected(QStringLiteral("quick_notes"));
    state.setCurrentSelectedNote(QString());
    state.setShowEnterNoteName(false);
    state.setAskForPrivacy(false);
    state.setLoginPinScreenShow(false);
    state.setLoginPatternScreenShow(false);
    state.setDefaultLockScreenShow(false);
    state.setIsSettingOpen(false);
    // The drawer starts open; regionsFollowTheirFlags relies on seeing the sidebar before its
    // first click.
    state.setIsDrawerOpen(true);
    state.library().setIsLoading(false);
    auto& settings = core::Settings::shared();
    // The lock settings are removed rather than set to false, because the rows that need a lock
    // write these same keys.
    for (const QString& key : {core::SettingsKey::isLockOn, core::SettingsKey::defaultMac,
                               core::SettingsKey::pinMac, core::SettingsKey::patternMac})
        settings.remove(key);
    // nameValidation expects this id on the note it creates.
    settings.setUserID(QStringLiteral("user-1"));
}

// Destroys the window even when a test left early through a failed check.
void TestHomeView::cleanup() {
    m_view.reset();
}

// Shows the window at its smallest size, so the tests also exercise the tightest layout. Gives
// null if the window is not exposed within Qt's default wait.
std::unique_ptr<HomeView> TestHomeView::makeView() {
    auto view = std::make_unique<HomeView>();
    view->resize(view->minimumSize());
    view->show();
    // Key clicks reach shortcuts, and fields take the focus, only in the active window; it is
    // activated by hand here instead of relying on a window manager.
    QApplication::setActiveWindow(view.get());
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

void TestHomeView::windowLimitsFollowTheScreen() {
    m_view = makeView();
    const QSize screen = app::ScreenMetrics::visibleSize();
    // An empty screen size would make the comparisons below meaningless. The bound is taken
    // separately for width and height, so a screen too narrow but tall enough reduces just the
    // width.
    QVERIFY(!screen.isEmpty());
    // Small enough for an 800 × 600 screen (the content is laid out to fit it), on any screen.
    QCOMPARE(m_view->minimumSize(), HomeView::smallestSize.boundedTo(screen));
    QCOMPARE(m_view->maximumSize(), screen);
}

// A leading space is refused and a trailing one is kept, so the name is not trimmed. A name that
// is too long is shortened, not refused.
void TestHomeView::nameValidation_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("title");
    // Ends in a different letter, so the rows below can tell that the 50th character itself
    // survives the cut.
    const QString fifty = QString(49, QLatin1Char('a')) + QStringLiteral("z");
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("leading space") << QStringLiteral(" Groceries") << false << QString();
    QTest::newRow("only spaces") << QStringLiteral("   ") << false << QString();
    QTest::newRow("trailing space kept")
        << QStringLiteral("Groceries ") << true << QStringLiteral("Groceries ");
    QTest::newRow("50 characters") << fifty << true << fifty;
    QTest::newRow("51 characters") << fifty + QStringLiteral("!") << true << fifty;
    // Each emoji takes two UTF-16 units, so the typed text has 49 + 4 = 53 units but 51
    // characters. The expected title keeps 50 characters, which is 51 units; cutting at 50 units
    // would split the first emoji in half.
    QTest::newRow("51 with emoji counted as characters")
        << QString(49, QLatin1Char('b')) + QStringLiteral("\U0001F600\U0001F601") << true
        << QString(49, QLatin1Char('b')) + QStringLiteral("\U0001F600");
}

// Creates a note the way a user does, from toolbar button to Create, and then follows either the
// refusal or the stored result.
void TestHomeView::nameValidation() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, title);
    m_view = makeView();
    StateValue& state = StateValue::shared();
    // Notes of earlier tests and rows are still in the store, so the count is judged by its
    // difference.
    const int before = storedNoteCount();

    m_view->toolbar()->addNoteButton()->click();
    QVERIFY(state.showEnterNoteName());
    // The flag changes during the click, but the popover may take a moment to appear, hence the
    // wait before the mouse is used on it.
    QTRY_VERIFY(m_view->notePromptPopover()->isVisible());
    NoteNamePrompt* prompt = m_view->notePrompt();
    prompt->nameField()->setText(typed);
    QTest::mouseClick(prompt->createButton(), Qt::LeftButton);

    if (!accepted) {
        QVERIFY(prompt->noteNameValidation());
        QVERIFY(prompt->validationPopover()->isVisible());
        QCOMPARE(prompt->validationPopover()->findChild<QLabel*>()->text(),
                 QStringLiteral("Please enter the note name"));
        // A write that was wrongly started would need time to arrive, so the count is compared
        // after a pause.
        QTest::qWait(100);
        QCOMPARE(storedNoteCount(), before);
        QVERIFY(state.showEnterNoteName());
        // A refused name stays in the field, where the user can correct it.
        QCOMPARE(prompt->newNoteName(), typed);
        return;
    }
    // The selection moves to the new note once it is made, so waiting for its title also covers
    // the storing.
    QTRY_COMPARE(state.selectedNotes().title, title);
    const Note created = state.selectedNotes();
    QVERIFY(!prompt->noteNameValidation());
    // Equality with its own upper-case form shows that the id holds no lower-case hex digit.
    QCOMPARE(created.id, created.id.toUpper());
    // A malformed id parses to the null UUID, so this also checks the format.
    QVERIFY(!QUuid::fromString(created.id).isNull());
    QCOMPARE(created.content, QString());
    QCOMPARE(created.userId, QStringLiteral("user-1"));
    // The pattern fixes the offset at +0000; a date written with a local offset would fail.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000$"))
                .match(created.createdDate)
                .hasMatch());
    const auto stored = storedNote(created.id);
    QVERIFY(stored);
    QCOMPARE(stored->title, title);
    // Exactly one row more: a Create handled twice would show here even if the selected note
    // looked right.
    QCOMPARE(storedNoteCount(), before + 1);
}

// marksNote tells whether the new note becomes the current selected note, which is expected only
// with a folder selected. The cloud row repeats the first one with sync on and must end the same
// way.
void TestHomeView::newNoteGoesToSelectedFolderOrQuickNotes_data() {
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("expectedFolder");
    QTest::addColumn<bool>("marksNote");
    QTest::addColumn<bool>("cloudOutOfReach");
    QTest::newRow("no folder selected") << QString() << QStringLiteral("quick_notes") << false << false;
    QTest::newRow("a stored folder") << QStringLiteral("F-1") << QStringLiteral("F-1") << true << false;
    QTest::newRow("sync on, the cloud out of reach")
        << QString() << QStringLiteral("quick_notes") << false << true;
}

void TestHomeView::newNoteGoesToSelectedFolderOrQuickNotes() {
    QFETCH(QString, folderId);
    QFETCH(QString, expectedFolder);
    QFETCH(bool, marksNote);
    QFETCH(bool, cloudOutOfReach);
    if (cloudOutOfReach) {
        // Nothing listens there: the cloud never answers, and the window does not wait for it.
        qputenv("FIRESTORE_EMULATOR_HOST", "127.0.0.1:9");
        qputenv("GCLOUD_PROJECT", "demo-tivra-note");
        qputenv(sync::CloudConfiguration::emulatorIdTokenVariable, "e30.e30.x");
        sync::CloudConfiguration::configureDefault();
        sync::CloudConfiguration::registerCloudStores();
        // Sync is switched on last, when the cloud stores are already registered.
        core::Settings::shared().setCloudSyncActive(true);
    }
    // The checks leave the function by returning, so the clean-up hangs on a scope guard. Without
    // it a failed cloud row would leave sync on for the tests that follow.
    auto localAgain = qScopeGuard([] {
        data::NotesLSManager::shared().setCloudStore(nullptr);
        data::FolderLSManager::shared().setCloudStore(nullptr);
        core::Settings::shared().setCloudSyncActive(false);
    });
    StateValue& state = StateValue::shared();
    // With an empty id this folder still has a name, which shows that the id alone decides whether
    // a folder counts as selected.
    data::FolderModel folder;
    folder.id = folderId;
    folder.name = QStringLiteral("Work");
    if (!folderId.isEmpty()) {
        // Stored, as a folder the user can select is.
        bool stored = false;
        core::performOnMain([&] {
            data::FolderLSManager::shared().addFolder(folder, false,
                                                      [&](const core::Result<bool>&) { stored = true; });
        });
        QTRY_VERIFY(stored);
        // The callback reports the write; the shared state may learn of the folder later.
        // Selecting waits until the state no longer takes it for a folder that is gone.
        QTRY_VERIFY(!state.isGoneFolder(folderId));
    }
    state.setSelectedFolder(folder);
    // A marker value: if it is still there afterwards, creating the note did not touch the current
    // selected note.
    state.setCurrentSelectedNote(QStringLiteral("earlier"));
    m_view = makeView();
    // Connected before Create is pressed, so no announcement can be missed.
    ChangeCounter added(&data::NotesLSManager::notesAdded);

    m_view->openNewNotePrompt();
    QTRY_VERIFY(m_view->notePromptPopover()->isVisible());
    m_view->notePrompt()->nameField()->setText(QStringLiteral("Plan"));
    m_view->notePrompt()->pressCreate();

    QTRY_COMPARE(state.selectedNotes().title, QStringLiteral("Plan"));
    QCOMPARE(state.selectedNotes().folderId, expectedFolder);
    QCOMPARE(state.currentSelectedNote(), marksNote ? state.selectedNotes().id : QStringLiteral("earlier"));
    QVERIFY(!state.showEnterNoteName());
    QVERIFY(!m_view->notePromptPopover()->isVisible());
    // The prompt forgets the name after success, so the next note starts with an empty field.
    QCOMPARE(m_view->notePrompt()->newNoteName(), QString());
    // The repository announces the add, once: the home screen adds no announcement of its own.
    QTest::qWait(50);
    QCOMPARE(added.count, 1);
    QCOMPARE(storedNote(state.selectedNotes().id)->folderId, expectedFolder);
    // Kept for the cloud until it answers.
    QCOMPARE(data::PendingChanges::shared().isPending(data::NoteListCD::entityName, state.selectedNotes().id),
             true);
}

// Each refused press starts a separate timer that clears the message. A timer restarted by the
// next press would behave differently, and the time limits below are chosen to tell the two apart.
void TestHomeView::everyRejectedPressSchedulesItsOwnClearing() {
    m_view = makeView();
    m_view->openNewNotePrompt();
    NoteNamePrompt* prompt = m_view->notePrompt();
    // The message stays for d = 1 s here (4 s in the app); the times below are in d.
    constexpr int d = 1000;
    // Set before the first press, so that all the presses use the short time.
    prompt->setValidationMessageMs(d);
    QTRY_VERIFY(prompt->isVisible());

    QElapsedTimer clock;
    clock.start();
    prompt->pressCreate(); // t = 0
    QVERIFY(prompt->noteNameValidation());
    QTest::qWait(d / 2);
    prompt->pressCreate(); // t = 0.5: must not push the first clearing back
    QVERIFY(prompt->noteNameValidation());
    // The wait starts at about t = 0.5 and the clearing is due at t = 1, which leaves half of d as
    // slack for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!prompt->noteNameValidation(), d);
    // The limit is 1375 ms: after the first timer's 1000 ms, before the 1500 ms at which a
    // restarted timer would fire.
    QVERIFY(clock.elapsed() < d * 11 / 8); // cleared by the first press's own timer, about t = 1

    prompt->pressCreate(); // about t = 1: the second press's clearing (t = 1.5) hides this one early
    QVERIFY(prompt->noteNameValidation());
    // Measured from the third press, because the moment at which the wait above noticed the
    // clearing varies a little.
    const qint64 third = clock.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(!prompt->noteNameValidation(), d);
    // The limit is 875 ms. The second press's timer ends the message after about 500 ms; the third
    // press's own timer would need 1000 ms.
    QVERIFY(clock.elapsed() - third < d * 7 / 8);
    QVERIFY(!prompt->validationPopover()->isVisible());
}

// The old note is written back when a note with another id is selected and the old content is not
// empty. Fresh content under the same id is the editor's business and causes no write here.
void TestHomeView::writeBackOfPreviousNote_data() {
    QTest::addColumn<QString>("oldContent");
    QTest::addColumn<bool>("sameId");
    QTest::addColumn<bool>("written");
    QTest::newRow("another note, old has content") << QStringLiteral("<p>draft</p>") << false << true;
    QTest::newRow("another note, old is empty") << QString() << false << false;
    QTest::newRow("same note again, content changed") << QStringLiteral("<p>draft</p>") << true << false;
}

void TestHomeView::writeBackOfPreviousNote() {
    QFETCH(QString, oldContent);
    QFETCH(bool, sameId);
    QFETCH(bool, written);
    // Data rows share one store, so each round makes its own ids, WB-A-1 and WB-B-1 in the first,
    // and finds no content left by an earlier round.
    static int round = 0;
    ++round;
    const Note first = sampleNote(QStringLiteral("WB-A-%1").arg(round), QString());
    const Note second = sampleNote(QStringLiteral("WB-B-%1").arg(round), QString());
    // Both are stored with empty content, so content found in the first one later can only come
    // from the write-back.
    store(first);
    store(second);

    StateValue& state = StateValue::shared();
    // Selected before the window exists, so the window opens with this note as the one it may have
    // to write back.
    state.setSelectedNotes(first);
    m_view = makeView();
    // Created after both notes are stored and counts changes only, so the preparation does not add
    // to it.
    ChangeCounter modified(&data::NotesLSManager::notesChanged);

    // The editor changed the open note's content in the shared state (not yet saved here).
    Note edited = first;
    edited.content = oldContent;
    state.setSelectedNotes(edited);
    QTest::qWait(50);
    QCOMPARE(modified.count, 0); // same id: never a write-back

    Note next = sameId ? edited : second;
    if (sameId)
        next.content = QStringLiteral("<p>changed again</p>");
    // This assignment is the trigger: the window compares the new selection with the one it had.
    state.setSelectedNotes(next);

    if (written) {
        // The count is awaited first, because the store can be read for the result once the change
        // has been announced.
        QTRY_COMPARE(modified.count, 1);
        QCOMPARE(storedNote(first.id)->content, oldContent);
        QCOMPARE(storedNote(first.id)->title, first.title);
    } else {
        QTest::qWait(100);
        QCOMPARE(modified.count, 0);
        // The store still has the empty content from the preparation, in the same-note row too,
        // although the state has newer text.
        QCOMPARE(storedNote(first.id)->content, QString());
    }
}

// Follows a successful deletion through the store, the signal, the empty page and the message that
// goes away by itself.
void TestHomeView::deletionFlow() {
    const Note note = sampleNote(QStringLiteral("DEL-1"), QString());
    store(note);
    StateValue& state = StateValue::shared();
    state.setSelectedNotes(note);
    m_view = makeView();
    // Shortened to keep the test quick, yet long enough for the checks made while the message is
    // up.
    m_view->setDeleteMessageMs(500);
    ChangeCounter removed(&data::NotesLSManager::notesRemoved);
    QVERIFY(!m_view->findChild<EmptyNoteView*>()->isVisible());

    m_view->deleteSelectedNote();
    QTRY_VERIFY(m_view->deleteSuccess());
    QVERIFY(state.selectedNotes().isEmpty());
    QVERIFY(!storedNote(note.id));
    // Announced once; a second announcement from the window would make this 2.
    QCOMPARE(removed.count, 1);
    QVERIFY(m_view->findChild<EmptyNoteView*>()->isVisible());
    QVERIFY(m_view->deleteMessagePopover()->isVisible());
    QCOMPARE(m_view->deleteMessagePopover()->findChild<QLabel*>()->text(),
             QStringLiteral("Note Deleted Successfully"));
    QVERIFY(m_view->toolbar()->titleLabel()->isVisible());

    // The message lasts 500 ms here; the rest of the 3000 ms is slack.
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->deleteSuccess(), 3000);
    QVERIFY(!m_view->deleteMessagePopover()->isVisible());
}

// A note that is selected but was never stored makes the deletion fail, without any need to break
// the store.
void TestHomeView::failedDeletionKeepsTheNote() {
    const Note ghost = sampleNote(QStringLiteral("NOT-STORED"), QStringLiteral("<p>x</p>"));
    StateValue& state = StateValue::shared();
    state.setSelectedNotes(ghost);
    m_view = makeView();
    m_view->deleteSelectedNote();
    // A failure changes nothing that could be awaited, so the test gives it a fixed time.
    QTest::qWait(200);
    QVERIFY(!m_view->deleteSuccess());
    // Compares the whole note: the user keeps the text on screen when deleting fails.
    QCOMPARE(state.selectedNotes(), ghost);
}

// lockSettings are switched on before the window is built and flag is a property set after it, so
// both ways into a locked state are covered. The three booleans are independent: the first load
// blurs the row but leaves the toolbar whole.
void TestHomeView::toolbarReducedWhileLockedOrAsking_data() {
    QTest::addColumn<QStringList>("lockSettings");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("reduced");
    QTest::addColumn<bool>("rowBlurred");
    QTest::addColumn<bool>("stackBlurred");
    const QString isLockOn = core::SettingsKey::isLockOn;
    QTest::newRow("nothing up") << QStringList{} << QString() << false << false << false;
    QTest::newRow("privacy prompt") << QStringList{} << QStringLiteral("askForPrivacy") << true << true
                                    << false;
    QTest::newRow("first load") << QStringList{} << QStringLiteral("isLoading") << false << true << false;
    QTest::newRow("PIN screen, lock on") << QStringList{isLockOn, core::SettingsKey::pinMac}
                                         << QStringLiteral("loginPinScreenShow") << true << false << false;
    QTest::newRow("pattern screen, lock on")
        << QStringList{isLockOn, core::SettingsKey::patternMac} << QStringLiteral("loginPatternScreenShow")
        << true << false << false;
    // The PIN flag alone does nothing; it needs the lock to be switched on as well.
    QTest::newRow("PIN flag, lock off")
        << QStringList{} << QStringLiteral("loginPinScreenShow") << false << false << false;
    QTest::newRow("system authentication due")
        << QStringList{} << QStringLiteral("defaultLockScreenShow") << true << false << true;
    // No flag is set: the settings found at construction are enough to reduce the toolbar.
    QTest::newRow("system lock, not yet authenticated")
        << QStringList{isLockOn, core::SettingsKey::defaultMac} << QString() << true << false << true;
}

void TestHomeView::toolbarReducedWhileLockedOrAsking() {
    QFETCH(QStringList, lockSettings);
    QFETCH(QString, flag);
    QFETCH(bool, reduced);
    QFETCH(bool, rowBlurred);
    QFETCH(bool, stackBlurred);
    for (const QString& key : lockSettings)
        core::Settings::shared().setValue(key, true);
    m_view = makeView();
    if (!flag.isEmpty()) {
        // The first load's flag is the library's; the others are the window's.
        QObject& owner = flag == QStringLiteral("isLoading")
                             ? static_cast<QObject&>(app::NoteLibrary::shared())
                             : static_cast<QObject&>(StateValue::shared());
        // setProperty returns false for a name that is not a declared property, so a misspelt flag
        // fails here instead of passing unnoticed.
        QVERIFY(owner.setProperty(flag.toLatin1().constData(), true));
    }

    // Checked without waiting, so the window has to follow its flags at once.
    QCOMPARE(m_view->isToolbarReduced(), reduced);
    QCOMPARE(m_view->isMainRowBlurred(), rowBlurred);
    QCOMPARE(m_view->isStackBlurred(), stackBlurred);
    ui::home::HomeToolbar* toolbar = m_view->toolbar();
    QVERIFY(toolbar->isVisible());
    QVERIFY(toolbar->findChild<QLabel*>()->isVisible()); // the logo stays
    QCOMPARE(toolbar->addNoteButton()->isVisible(), !reduced);
    QCOMPARE(toolbar->settingsButton()->isVisible(), !reduced);
    QCOMPARE(toolbar->connectivityIcon()->isVisible(), !reduced);
    // The effect stays installed and is switched on and off; the reported state has to agree with
    // it.
    QCOMPARE(m_view->mainRow()->graphicsEffect()->isEnabled(), rowBlurred);

    // Neither the add-note shortcut nor the settings shortcut gets past a reduced toolbar.
    m_view->newNoteAction()->trigger();
    QCOMPARE(StateValue::shared().showEnterNoteName(), !reduced);
    m_view->settingsAction()->trigger();
    QCOMPARE(StateValue::shared().isSettingOpen(), !reduced);
}

// While "Create Folder" is the selected sidebar entry, neither the button nor the shortcut may
// open the prompt.
void TestHomeView::addNoteInertWhileCreatingFolder() {
    StateValue::shared().setFolderSelected(QStringLiteral("create_folder"));
    m_view = makeView();
    m_view->toolbar()->addNoteButton()->click();
    QTest::keyClick(m_view.get(), Qt::Key_N, Qt::ControlModifier);
    QTest::qWait(50);
    QVERIFY(!StateValue::shared().showEnterNoteName());
    QVERIFY(!m_view->notePromptPopover()->isVisible());
}

// Checks which keys the actions carry and also that the keys work when sent to the window.
void TestHomeView::keyboardShortcuts() {
    m_view = makeView();
    // A plain line edit will do, since the test asks only whether it receives the focus.
    auto* search = new QLineEdit;
    m_view->setSearchField(search);
    QCOMPARE(m_view->newNoteAction()->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(m_view->findAction()->shortcut(), QKeySequence(QKeySequence::Find));
    QCOMPARE(m_view->settingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));

    QTest::keyClick(m_view.get(), Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(StateValue::shared().isSettingOpen());
    // The same keys close the settings again: the shortcut toggles the flag.
    QTest::keyClick(m_view.get(), Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(!StateValue::shared().isSettingOpen());

    QTest::keyClick(m_view.get(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(search->hasFocus());

    QTest::keyClick(m_view.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(StateValue::shared().showEnterNoteName());
    QTRY_VERIFY(m_view->notePromptPopover()->isVisible());
    QTRY_VERIFY(m_view->notePrompt()->nameField()->hasFocus());
}

// The popover and its flag have to agree in both directions. The second half needs the flag to be
// false again, so that setting it counts as a change and opens the popover anew.
void TestHomeView::escapeClosesThePromptAndClearsItsFlag() {
    m_view = makeView();
    StateValue::shared().setShowEnterNoteName(true);
    QTRY_VERIFY(m_view->notePromptPopover()->isVisible());
    QTest::keyClick(m_view->notePromptPopover(), Qt::Key_Escape);
    QTRY_VERIFY(!m_view->notePromptPopover()->isVisible());
    QVERIFY(!StateValue::shared().showEnterNoteName());

    // Clearing the flag from elsewhere closes it too.
    StateValue::shared().setShowEnterNoteName(true);
    QTRY_VERIFY(m_view->notePromptPopover()->isVisible());
    StateValue::shared().setShowEnterNoteName(false);
    // No wait here: clearing the flag hides the popover before the setter returns.
    QVERIFY(!m_view->notePromptPopover()->isVisible());
}

void TestHomeView::returnInNameFieldPressesCreate() {
    m_view = makeView();
    m_view->openNewNotePrompt();
    QTRY_VERIFY(m_view->notePrompt()->nameField()->isVisible());
    // Sent as key presses, so the name goes in the way a user types it before Return is pressed.
    QTest::keyClicks(m_view->notePrompt()->nameField(), QStringLiteral("By keyboard"));
    QTest::keyClick(m_view->notePrompt()->nameField(), Qt::Key_Return);
    QTRY_COMPARE(StateValue::shared().selectedNotes().title, QStringLiteral("By keyboard"));
}

void TestHomeView::iconButtonsAreDescribed() {
    m_view = makeView();
    const auto buttons = m_view->findChildren<CustomHeaderButton*>();
    // Guards the loop below, which would pass without checking anything if no button were found.
    QVERIFY(buttons.size() >= 3);
    for (const CustomHeaderButton* button : buttons) {
        // The image name is printed on failure, since it is what identifies the button.
        QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->iconImage()));
        QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->iconImage()));
        QVERIFY(app::Theme::hasImage(button->iconImage()));
    }
    QVERIFY(!m_view->toolbar()->connectivityIcon()->accessibleName().isEmpty());
    QVERIFY(!m_view->toolbar()->connectivityIcon()->toolTip().isEmpty());
}

// Paints a button with a picture that is not square into an image and examines the pixels.
void TestHomeView::iconButtonLetterBoxesWideImages() {
    int clicks = 0;
    CustomHeaderButton button(QStringLiteral("ActivationScreenBg"), QStringLiteral("Wide"),
                              [&] { ++clicks; });
    button.resize(CustomHeaderButton::iconSize, CustomHeaderButton::iconSize);
    QCOMPARE(button.iconRect().size(), QSize(18, 18));
    // Starts fully transparent, so any pixel with alpha was painted by the button.
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the window background, which would otherwise fill the
    // bands.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The 16:10 picture fills the width and leaves bands above and below, uncropped.
    auto rowPainted = [&](int y) {
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        return false;
    };
    // At 18 wide a 16:10 picture is 18 × 10 / 16 = 11.25 high, so the middle row is painted while
    // the first and last rows stay clear, with about 3.4 free on each side.
    QVERIFY(rowPainted(image.height() / 2));
    QVERIFY(!rowPainted(0));
    QVERIFY(!rowPainted(image.height() - 1));
    // The leftmost pixel is painted too, so the picture really uses the full width.
    QVERIFY(qAlpha(image.pixel(0, image.height() / 2)) > 0);
    button.click();
    QCOMPARE(clicks, 1);
}

void TestHomeView::emptyNoteViewTexts() {
    EmptyNoteView view;
    const auto labels = view.findChildren<QLabel*>();
    QStringList texts;
    for (const QLabel* label : labels)
        texts << label->text();
    // This text must match one label completely, line break included; the next check accepts a
    // label that merely contains its sentence.
    QVERIFY(texts.contains(
        QStringLiteral("You don\u2019t have any notes yet\nClick on the note icon to start writing "
                       "your note.")));
    QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString& text) {
        return text.contains(
            QStringLiteral("Start creating your new notes effortlessly with our intuitive interface, "
                           "designed to help you capture and organize your thoughts seamlessly"));
    }));
    // The view is never shown, so the picture's label must have this size without the help of a
    // visible layout.
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](const QLabel* label) { return label->size() == QSize(246, 246); }));
}

// Walks through the regions in one window; each step starts from the flags left by the step
// before.
void TestHomeView::regionsFollowTheirFlags() {
    m_view = makeView();
    StateValue& state = StateValue::shared();
    QVERIFY(m_view->sidebarRegion()->isVisible());
    // The selected folder is still the empty one from init, so there is no list to show.
    QVERIFY(!m_view->notesListRegion()->isVisible());
    m_view->toolbar()->sidebarButton()->click();
    QVERIFY(!state.isDrawerOpen());
    QVERIFY(!m_view->sidebarRegion()->isVisible());

    data::FolderModel folder;
    folder.id = QStringLiteral("F-9");
    state.setSelectedFolder(folder);
    // The list appears although the drawer was closed above: it depends on the folder, not on the
    // drawer.
    QVERIFY(m_view->notesListRegion()->isVisible());

    m_view->toolbar()->settingsButton()->click();
    QVERIFY(state.isSettingOpen());
    // The panel may reach its width gradually, so the final value is awaited. It is a third of the
    // screen height in whole pixels: 1000 gives 333.
    QTRY_COMPARE(m_view->settingsRegion()->width(), app::ScreenMetrics::height() / 3);
    m_view->toolbar()->settingsButton()->click();
    QTRY_VERIFY(!m_view->settingsRegion()->isVisible());

    // A region built elsewhere takes its slot's place.
    auto* sidebar = new QLabel(QStringLiteral("real sidebar"));
    // Replaced while the drawer is closed, so the new widget has to take over the flag as well as
    // the place.
    m_view->setSidebar(sidebar);
    QCOMPARE(m_view->sidebarRegion(), sidebar);
    state.setIsDrawerOpen(true);
    QVERIFY(sidebar->isVisible());

    // The note need not be in the store; the toolbar reacts to the selection alone, hiding the
    // title in favour of the formatting buttons.
    state.setSelectedNotes(sampleNote(QStringLiteral("SHOWN"), QString()));
    QVERIFY(!m_view->toolbar()->titleLabel()->isVisible());
    auto* buttons = new QLabel(QStringLiteral("formatting"));
    m_view->setFormattingButtons(buttons);
    QVERIFY(buttons->isVisible());
    state.setSelectedNotes(Note{});
    QVERIFY(!buttons->isVisible());
    QVERIFY(m_view->toolbar()->titleLabel()->isVisible());
}

// Supplies main() with a QApplication. The moc output is included below it because the Q_OBJECT
// class is declared in a source file, not in a header.
QTEST_MAIN(TestHomeView)
#include "tst_homeview.moc"

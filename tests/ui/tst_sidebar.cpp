// The folder sidebar over a real store: rows and counts, selection rules, the create-folder
// guard and form, rename, and delete (refused while the folder holds notes).
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "common/profilefixture.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/folderlsmanager.h"
#include "data/lsmanager.h"
#include "data/notelistcd.h"
#include "data/noteslsmanager.h"
#include "data/pendingchanges.h"
#include "data/recentlydeleted.h"
#include "data/storecontext.h"
#include "ui/common/messagepopover.h"
#include "ui/home/createfolderform.h"
#include "ui/home/foldereditmenu.h"
#include "ui/home/mycustomsidebar.h"
#include "ui/home/renamefolderform.h"
#include "ui/home/splitviewbutton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

using namespace tivra;
using ui::home::MyCustomSideBar;
using ui::home::SplitViewButton;

namespace {
// Makes a folder whose second field stays empty. The date is an ISO 8601 text, and it decides
// where the folder's row stands, because the list shows the newest first.
data::FolderModel folder(const QString& id, const QString& name, const QString& date) {
    return data::FolderModel{id, QString(), name, date};
}
// Notes made with different `i` get different ids ("N0", "N1") but share one time stamp, so a test
// tells them apart by folder alone. The folder id decides which row counts the note.
data::NoteListItem noteIn(const QString& folderId, int i) {
    return data::NoteListItem{QStringLiteral("N%1").arg(i), QStringLiteral("t"),
                              QStringLiteral("2024-05-01 09:30:05 +0000"), folderId, QString()};
}
// Stores the folders through the repository, in order, and waits until every one is stored.
void addStored(const QList<data::FolderModel>& folders) {
    // The callbacks count up this local by reference, so the function has to stay here until the
    // last one has come. The wait at the end does that, and it also keeps the event loop running
    // meanwhile.
    qsizetype done = 0;
    core::performOnMain([&] {
        for (const data::FolderModel& f : folders)
            data::FolderLSManager::shared().addFolder(f, false, [&](const auto&) { ++done; });
    });
    // Being stored is not yet being shown: this wait ends when the callbacks are in, and the tests
    // then wait separately for the library's list or the sidebar's rows to catch up.
    QTRY_COMPARE(done, folders.size());
}
// Returns once this one folder is stored, so calling it in a loop stores the folders one after
// another. The list overload hands them all over first and waits once, which suits large numbers.
void addStored(const data::FolderModel& f) {
    addStored(QList<data::FolderModel>{f});
}
// The id and name of the i-th of many folders; the higher i, the newer the folder.
QString manyId(int i) {
    // Pads the number to five digits, so 42 gives "M00042" and ids up to 99999 have the same
    // length.
    return QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0'));
}
QString manyName(int i) {
    // Not padded, unlike the id: 42 gives "Folder number 42". Tests work out the expected name of
    // a row from its index with this.
    return QStringLiteral("Folder number %1").arg(i);
}
// Stores `count` folders at once, as a store that grew over years holds them, and announces them.
void storeMany(int count) {
    // Writes rows straight into the store's context instead of calling `addFolder` for each, so
    // there are no callbacks to count. The price is that the repository's signal has to be sent by
    // hand at the end.
    data::StoreContext& context = data::LSManager::shared().viewContext();
    core::Error error;
    // Each folder is one minute younger than the one before, which gives all of them distinct
    // dates and a fixed order. Folder 0 gets 2020-01-01T00:00:00Z and folder 9999 gets
    // 2020-01-07T22:39:00Z. The start is in UTC, so the texts keep their trailing Z and sort like
    // the times they stand for.
    const QDateTime start = QDateTime::fromString(QStringLiteral("2020-01-01T00:00:00Z"), Qt::ISODate);
    for (int i = 0; i < count; ++i)
        QVERIFY2(context.write(
                     QStringLiteral("INSERT INTO FolderListCD (createdAt, id, name) VALUES (?, ?, ?)"),
                     {start.addSecs(qint64(i) * 60).toString(Qt::ISODate), manyId(i), manyName(i)}, &error),
                 qPrintable(error.localizedDescription()));
    // One save for all the inserts; it has to come before the signal, so that whoever reads the
    // store on hearing it finds the folders there.
    QVERIFY2(context.save(&error), qPrintable(error.localizedDescription()));
    // The signal carries an empty list, so listeners learn that folders came but not which. Tests
    // then wait for the row count to reach `count`.
    emit data::FolderLSManager::shared().foldersAdded({});
}
// Removes every folder at once and announces it.
void removeAllFolders() {
    // Deletes with one statement, past the repository, so the signal is again sent by hand after
    // the save. The large tests end with this so that `clearStore` does not have to delete
    // thousands of folders one by one before the next test.
    data::StoreContext& context = data::LSManager::shared().viewContext();
    core::Error error;
    QVERIFY(context.write(QStringLiteral("DELETE FROM FolderListCD"), {}, &error));
    QVERIFY(context.save(&error));
    emit data::FolderLSManager::shared().foldersRemoved({});
}
// The tooltip on screen, if any.
QLabel* tooltipLabel() {
    // Qt shows tooltips in a private top-level class derived from QLabel, so it can be recognised
    // by its class name alone, and the static cast relies on that base. The label may exist while
    // hidden, so callers check its visibility as well.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel"))
            return static_cast<QLabel*>(widget);
    }
    return nullptr;
}
// The text a label shows a reader: its markup rendered when it reads the text as rich text.
QString shownText(const QLabel* label) {
    // Follows the choice QLabel makes itself: AutoText counts as rich when the text looks like
    // markup. "<b>x</b>" in such a label comes back as "x", while "Tom & Jerry" comes back
    // unchanged.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}
// Asks whether the label would show if its row did, so the answer does not depend on the row or
// the window being on screen. The row must own a child named "countLabel"; the pointer is used
// unchecked.
bool visibleCount(SplitViewButton* row) {
    return row->findChild<QLabel*>(QStringLiteral("countLabel"))->isVisibleTo(row);
}
} // namespace

// Each test function, and each of its data rows, gets a new library, state and sidebar, but they
// all sit on the same process-wide repositories. Folders stored by one test are therefore still
// there when the next begins, and `init` has to clear them.
class SidebarTest : public QObject {
    Q_OBJECT
    ProfileFixture m_profile;
    // The state is built from the library and the sidebar from the state. Members are destroyed in
    // reverse order, so keep this order of declaration: it takes the sidebar down before what it
    // was built on.
    std::unique_ptr<app::NoteLibrary> m_library;
    std::unique_ptr<app::StateValue> m_state;
    std::unique_ptr<MyCustomSideBar> m_bar;

    void clearStore() {
        // Works on its own copy of the list, since the library's list shrinks while the deletions
        // go through. What the library has not loaded yet is not seen here, so loading must be
        // over before the call.
        const QList<data::FolderModel> folders = m_state->library().folderList();
        if (folders.isEmpty())
            return;
        // Counts the callbacks as `addStored` does; the wait below keeps this local alive until
        // the last of them has run.
        qsizetype done = 0;
        core::performOnMain([&] {
            for (const data::FolderModel& f : folders)
                data::FolderLSManager::shared().deleteFolder(
                    f, [&](const auto&) { ++done; }, false);
        });
        QTRY_COMPARE(done, folders.size());
    }

private slots:
    // Set once, before the first `init`, and kept for the whole run.
    // `showingAgainGoesBackToQuickNotes` expects the Quick Notes folder of this same user.
    void initTestCase() { core::Settings::shared().setUserID(QStringLiteral("user-1")); }
    void init() {
        m_library = std::make_unique<app::NoteLibrary>(
            data::FolderLSManager::shared(), data::NotesLSManager::shared(), data::RecentlyDeleted::shared());
        m_state = std::make_unique<app::StateValue>(*m_library);
        // `clearStore` deletes what the library lists, so the folders must be loaded first.
        // Waiting for the note fetch too keeps it from finishing in the middle of a test that sets
        // its own notes.
        QTRY_VERIFY(!m_state->library().isLoading() && m_state->library().noteFetchCompleted());
        clearStore();
        // The deletion callbacks and the library's own list are two separate things, so the list
        // is waited for as well. The sidebar is then built over an empty list.
        QTRY_VERIFY(m_state->library().folderList().isEmpty());
        m_bar = std::make_unique<MyCustomSideBar>(*m_state);
        // A fixed size, as several tests depend on it: 500 pixels make 30 folders overflow the
        // list, and 300 is the width that the sidebar's minimum is held against.
        m_bar->resize(300, 500);
        m_bar->show();
        // The tests click on widgets and check what is visible and where, which needs a window
        // that is really on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    }
    // Takes things down in the reverse of the order `init` built them, so neither the sidebar nor
    // the state outlives the object it was given.
    void cleanup() {
        m_bar.reset();
        m_state.reset();
        m_library.reset();
    }

    void countsAndHeading_data() {
        QTest::addColumn<int>("folders");
        // Needs one entry for each folder, because the test reads it by index up to `folders`.
        QTest::addColumn<QList<int>>("notesPerFolder"); // newest folder first
        QTest::addColumn<int>("quickNotes");
        QTest::newRow("no folders") << 0 << QList<int>{} << 0;
        QTest::newRow("zero counts hidden") << 2 << QList<int>{0, 0} << 0;
        // The newest folder, "Folder 2", gets two notes, "Folder 1" none and "Folder 0" one. With
        // the four quick notes that makes seven notes in all.
        QTest::newRow("mixed") << 3 << QList<int>{2, 0, 1} << 4;
    }
    void countsAndHeading() {
        QFETCH(int, folders);
        QFETCH(QList<int>, notesPerFolder);
        QFETCH(int, quickNotes);
        // The day is `i + 1` behind a fixed zero, so the dates stay valid for up to nine folders,
        // and a higher `i` means a newer folder.
        for (int i = 0; i < folders; ++i)
            addStored(folder(QStringLiteral("F%1").arg(i), QStringLiteral("Folder %1").arg(i),
                             QStringLiteral("2024-05-0%1T10:00:00Z").arg(i + 1)));
        // The notes below take their folder ids from this list by index, so it has to be complete
        // first.
        QTRY_COMPARE(m_state->library().folderList().size(), folders);
        QList<data::NoteListItem> notes;
        int n = 0;
        // Goes by the library's order, newest first, and not by the order of storing. That is how
        // `notesPerFolder` lines up with the rows checked further down. The running `n` keeps the
        // note ids distinct across folders.
        for (int i = 0; i < folders; ++i)
            for (int k = 0; k < notesPerFolder.at(i); ++k)
                notes << noteIn(m_state->library().folderList().at(i).id, n++);
        for (int k = 0; k < quickNotes; ++k)
            notes << noteIn(QStringLiteral("quick_notes"), n++);
        m_state->library().setNotesList(notes);

        // From here on nothing is waited for: the heading, the counts and their visibility must be
        // right as soon as `setNotesList` returns.
        QCOMPARE(m_bar->headingText(), QStringLiteral("List of Folders %1").arg(folders));
        QCOMPARE(m_bar->createFolderRow()->numberOfText(), folders);
        // A count of zero is hidden and not shown as "0"; the same rule is checked for Quick Notes
        // and for each folder row.
        QCOMPARE(visibleCount(m_bar->createFolderRow()), folders != 0);
        QCOMPARE(m_bar->quickNotesRow()->numberOfText(), quickNotes);
        QCOMPARE(visibleCount(m_bar->quickNotesRow()), quickNotes != 0);
        const QList<SplitViewButton*> rows = m_bar->folderRows();
        QCOMPARE(rows.size(), folders);
        for (int i = 0; i < folders; ++i) {
            // With three folders, row 0 must read "Folder 2" and row 2 "Folder 0".
            QCOMPARE(rows.at(i)->folderNameText(),
                     QStringLiteral("Folder %1").arg(folders - 1 - i)); // newest first
            QCOMPARE(rows.at(i)->numberOfText(), notesPerFolder.at(i));
            QCOMPARE(visibleCount(rows.at(i)), notesPerFolder.at(i) != 0);
        }
    }

    void selectionRules_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("folderSelected");
        QTest::addColumn<QString>("selectedFolderId");
        QTest::addColumn<bool>("showEnterNoteName");
        // Of the four rows, this is the one whose click asks for a note name.
        QTest::newRow("quick notes") << "quick"
                                     << "quick_notes"
                                     << "quick_notes" << true;
        QTest::newRow("folder") << "folder"
                                << "F1"
                                << "F1" << false;
        // Here the two selection values part: the highlighted row is "create_folder", while the
        // folder whose notes are in use is Quick Notes, since the create row is not a folder.
        QTest::newRow("create folder") << "create"
                                       << "create_folder"
                                       << "quick_notes" << false;
        QTest::newRow("recently deleted") << "deleted"
                                          << "recently_deleted"
                                          << "recently_deleted" << false;
    }
    void selectionRules() {
        QFETCH(QString, row);
        QFETCH(QString, folderSelected);
        QFETCH(QString, selectedFolderId);
        QFETCH(bool, showEnterNoteName);
        addStored(folder("F1", "One", "2024-05-01T10:00:00Z"));
        QTRY_COMPARE(m_bar->folderRows().size(), 1);
        // Something has to be selected beforehand, or the later check that the click emptied the
        // selection would prove nothing.
        m_state->setSelectedNotes(noteIn("F1", 1).withContent(QString()));
        // Any name other than the three tested here falls through to the folder row, so a new data
        // row with a new name needs its own branch.
        SplitViewButton* target = row == "quick"     ? m_bar->quickNotesRow()
                                  : row == "create"  ? m_bar->createFolderRow()
                                  : row == "deleted" ? m_bar->recentlyDeletedRow()
                                                     : m_bar->folderRows().first();
        QTest::mouseClick(target->mainButton(), Qt::LeftButton);
        // `folderSelected` says which row is highlighted and `selectedFolder` which folder is in
        // use. They are checked apart because they differ for the create row.
        QCOMPARE(m_state->folderSelected().value_or(QString()), folderSelected);
        QCOMPARE(m_state->selectedFolder().id, selectedFolderId);
        QVERIFY(m_state->selectedNotes().isEmpty());
        QCOMPARE(m_state->showEnterNoteName(), showEnterNoteName);
        // Compared with the light colours, so the application must be in the light appearance when
        // this test runs.
        QCOMPARE(target->textColor(), app::Theme::color(app::ColorAsset::systemBlue, app::Appearance::Light));
        // The highlight must have left the other rows: with two blue rows this loop fails.
        for (SplitViewButton* other : {m_bar->quickNotesRow(), m_bar->createFolderRow(),
                                       m_bar->folderRows().first(), m_bar->recentlyDeletedRow()})
            if (other != target)
                QVERIFY(other->textColor() !=
                        app::Theme::color(app::ColorAsset::systemBlue, app::Appearance::Light));
    }

    // Recently Deleted is always there, below the folders, with the number of notes it holds.
    void recentlyDeletedRowBelowTheFolders() {
        // All twelve share one date, so their order is not fixed and the test does not look at it.
        // What matters is that there are enough of them to push against the row below.
        for (int i = 0; i < 12; ++i)
            addStored(folder(QStringLiteral("F%1").arg(i), QStringLiteral("Folder %1").arg(i),
                             "2024-05-01T10:00:00Z"));
        QTRY_COMPARE(m_bar->folderRowCount(), 12);
        SplitViewButton* row = m_bar->recentlyDeletedRow();
        QVERIFY(row->isVisible());
        QCOMPARE(row->folderNameText(), QStringLiteral("Recently Deleted"));
        QCOMPARE(visibleCount(row), false);
        // The row starts at or below the last pixel line of the list and ends inside the sidebar,
        // so a long folder list neither covers it nor pushes it out of the window.
        QVERIFY(row->geometry().top() >= m_bar->folderList()->geometry().bottom());
        QVERIFY(row->geometry().bottom() <= m_bar->rect().bottom());
        data::DeletedNote deleted{noteIn("F1", 1), QStringLiteral("2024-06-01 10:00:00 +0000")};
        // The same note is given twice and counts as two: the number is the length of the list,
        // not the number of different ids.
        m_state->library().setRecentlyDeletedList({deleted, deleted});
        QCOMPARE(row->numberOfText(), 2);
        QCOMPARE(visibleCount(row), true);
    }

    void showingAgainGoesBackToQuickNotes() {
        addStored(folder("F1", "One", "2024-05-01T10:00:00Z"));
        QTRY_COMPARE(m_bar->folderRows().size(), 1);
        QTest::mouseClick(m_bar->folderRows().first()->mainButton(), Qt::LeftButton);
        QCOMPARE(m_state->selectedFolder().id, QStringLiteral("F1"));
        // Hiding and showing by program resets the folder in use. Compare the next test, where
        // minimising and restoring must not.
        m_bar->hide();
        m_bar->show();
        QCOMPARE(m_state->selectedFolder(), data::FolderModel::quickNotes(QStringLiteral("user-1")));
        // Only `selectedFolder` goes back to Quick Notes; the highlighted row stays F1, and the
        // blue text below confirms that.
        QCOMPARE(m_state->folderSelected().value_or(QString()), QStringLiteral("F1"));
        QCOMPARE(m_bar->folderRows().first()->textColor(),
                 app::Theme::color(app::ColorAsset::systemBlue, app::Appearance::Light));
    }

    // Restoring the minimised window shows the sidebar again on its own: the selection stays.
    void restoringTheWindowKeepsTheSelectedFolder() {
        addStored(folder("F1", "One", "2024-05-01T10:00:00Z"));
        QTRY_COMPARE(m_bar->folderRows().size(), 1);
        QTest::mouseClick(m_bar->folderRows().first()->mainButton(), Qt::LeftButton);
        m_bar->showMinimized();
        // The window system may apply the change of state later than the call, so both directions
        // are waited for. Otherwise the window might be restored before it was ever minimised.
        QTRY_VERIFY(m_bar->isMinimized());
        m_bar->showNormal();
        QTRY_VERIFY(!m_bar->isMinimized());
        QVERIFY(m_bar->isVisible());
        QCOMPARE(m_state->selectedFolder().id, QStringLiteral("F1"));
        QCOMPARE(m_state->folderSelected().value_or(QString()), QStringLiteral("F1"));
    }

    // The built-in rows keep their labels whole however narrow the sidebar gets, with counts of
    // any size; a long folder name is cut and its whole name goes to the tooltip.
    void builtInRowsAreNeverCut() {
        QList<data::FolderModel> folders;
        // The minutes come from `i / 60` and the seconds from `i % 60`, which gives 120 distinct
        // times: 0 is 10:00:00 and 119 is 10:01:59. Number 119 is thus the newest and becomes the
        // first row.
        for (int i = 0; i < 120; ++i)
            folders << folder(QStringLiteral("F%1").arg(i),
                              QStringLiteral("A folder with a rather long name %1").arg(i),
                              QStringLiteral("2024-05-01T10:%1:%2Z")
                                  .arg(i / 60, 2, 10, QLatin1Char('0'))
                                  .arg(i % 60, 2, 10, QLatin1Char('0')));
        addStored(folders);
        QTRY_COMPARE(m_bar->folderRowCount(), 120);
        QList<data::NoteListItem> notes;
        // 150 quick notes and 120 folders give both built-in rows a count of three digits, which
        // leaves less room for their labels.
        for (int i = 0; i < 150; ++i)
            notes << noteIn(QStringLiteral("quick_notes"), i);
        m_state->library().setNotesList(notes);
        m_bar->resize(m_bar->minimumWidth(), 500);
        QTRY_COMPARE(m_bar->width(), m_bar->minimumWidth());
        // The minimum width must not exceed the 300 pixels the other tests give the sidebar.
        QVERIFY(m_bar->minimumWidth() <= 300);
        QCOMPARE(m_bar->quickNotesRow()->shownText(), QStringLiteral("Quick Notes"));
        QCOMPARE(m_bar->createFolderRow()->shownText(), QStringLiteral("Create Folder"));
        // A label shown whole needs no tooltip, so this also tells that nothing was cut.
        QVERIFY(m_bar->quickNotesRow()->mainButton()->toolTip().isEmpty());

        SplitViewButton* row = m_bar->folderRows().first();
        QVERIFY(row->shownText() != row->folderNameText());
        // The cut is marked by the single ellipsis character U+2026 and not by three dots.
        // `namesAreShownAsPlainText` relies on that when it drops one character.
        QVERIFY(row->shownText().endsWith(QChar(0x2026)));
        QCOMPARE(row->mainButton()->toolTip(), row->folderNameText());
        // The count is not pushed out of the row.
        const QRect count = row->findChild<QLabel*>(QStringLiteral("countLabel"))->geometry();
        // The long name has to give way to the count: the count's last pixel still lies inside the
        // row.
        QVERIFY(count.right() < row->width());
    }

    // Names are the user's (or the cloud's) text: markup is shown as typed and loads nothing,
    // "&" is shown and marks no keyboard mnemonic.
    void namesAreShownAsPlainText_data() {
        // Each name is too long for the narrowest sidebar on purpose, because the full name goes
        // to the tooltip when the label is cut.
        QTest::addColumn<QString>("name");
        QTest::newRow("markup") << QStringLiteral(
            "<b>bold</b> <i>and</i> long enough to be cut in the sidebar");
        QTest::newRow("picture") << QStringLiteral(
            "<img src=\"/dev/zero\"> and a name long enough to be cut");
        QTest::newRow("ampersand") << QStringLiteral(
            "Tom & Jerry, a name long enough to be cut in the sidebar");
        // The name holds entity text as typed, so a reader must see "&lt;" and not "<".
        QTest::newRow("entity") << QStringLiteral("&lt;b&gt; is not a tag, in a name long enough to be cut");
    }
    void namesAreShownAsPlainText() {
        QFETCH(QString, name);
        addStored(folder("F1", name, "2024-05-01T10:00:00Z"));
        QTRY_COMPARE(m_bar->folderRows().size(), 1);
        m_bar->resize(m_bar->minimumWidth(), 500);
        SplitViewButton* row = m_bar->folderRows().first();
        // The label is cut again for the new width, possibly a little later, so wait until it
        // differs from the full name.
        QTRY_VERIFY(row->shownText() != name);

        // The tooltip Qt shows for the row.
        QToolButton* button = row->mainButton();
        // Sends the event Qt would send after the mouse has rested on the button, which spares the
        // test the hover delay. It takes the position both within the button and on the screen.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &help);
        QLabel* tip = nullptr;
        // The assignment sits inside the condition so that each new try looks for the label
        // afresh; after success `tip` points to the one that is visible.
        QTRY_VERIFY((tip = tooltipLabel()) && tip->isVisible());
        // Compares what a reader sees, not the raw label text, so it does not matter whether the
        // name was escaped or set as plain text. Markup taken for real would fail: "<b>bold</b>"
        // would read "bold".
        QCOMPARE(shownText(tip), name);

        // The label: the start of the name as typed, with no mnemonic.
        QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
        // A button draws "&&" as one "&" and takes a single one as the mark of a shortcut. "Tom &
        // Jerry" must therefore be set as "Tom && Jerry", and undoing the doubling must give the
        // shown text.
        QCOMPARE(QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&")),
                 row->shownText());
        // Without its last character, the ellipsis, the shown text must be the beginning of the
        // name exactly as typed.
        QVERIFY(name.startsWith(row->shownText().chopped(1)));
    }

    void createFolderGuard() {
        // Long enough for the second click to fall well inside the guard, short enough not to hold
        // up the run.
        m_bar->setCreateGuardMilliseconds(500);
        SplitViewButton* create = m_bar->createFolderRow();
        QTest::mouseClick(create->mainButton(), Qt::LeftButton);
        QVERIFY(m_bar->isButtonDisabled());
        QVERIFY(m_bar->createFolderOpen());
        // Closes the form and moves the highlight away by hand, so that a second click that did
        // get through would show in both.
        m_bar->setCreateFolderOpen(false);
        m_state->setFolderSelected(QStringLiteral("quick_notes"));
        QTest::mouseClick(create->mainButton(), Qt::LeftButton); // within the guard: ignored
        QVERIFY(!m_bar->createFolderOpen());
        QCOMPARE(m_state->folderSelected().value_or(QString()), QStringLiteral("quick_notes"));
        // Waits for the guard to run out by itself; the same click must then work again, which
        // shows that the guard ends and does not lock the row.
        QTRY_VERIFY_WITH_TIMEOUT(!m_bar->isButtonDisabled(), 3000);
        QTest::mouseClick(create->mainButton(), Qt::LeftButton);
        QVERIFY(m_bar->createFolderOpen());
        QCOMPARE(m_state->folderSelected().value_or(QString()), QStringLiteral("create_folder"));
    }

    void createFolderForm_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("stored");
        QTest::newRow("name") << "Ideas" << true << "Ideas";
        // Spaces are kept around a name that has something to show; they are not trimmed.
        QTest::newRow("spaces around kept") << " Ideas " << true << " Ideas ";
        // The tab and the character 1 are dropped and the rest closes up, so "Id", "eas" becomes
        // "Ideas".
        QTest::newRow("control characters inside taken out") << "Id\teas\x01" << true << "Ideas";
        QTest::newRow("empty creates nothing") << "" << false << "";
        QTest::newRow("spaces only create nothing") << "   " << false << "";
        QTest::newRow("control characters only create nothing") << "\t\r\n\x1b" << false << "";
        // A no-break space, a zero-width space and a line separator: none of them is a control
        // character, yet a name made of them alone would look empty in the list.
        QTest::newRow("invisible characters only create nothing")
            << QString::fromUtf8("\u00A0\u200B\u2028") << false << "";
    }
    void createFolderForm() {
        QFETCH(QString, typed);
        QFETCH(bool, created);
        QFETCH(QString, stored);
        QTest::mouseClick(m_bar->createFolderRow()->mainButton(), Qt::LeftButton);
        auto* form = m_bar->createFolderForm();
        QVERIFY(form && form->isVisible());
        form->field()->setText(typed);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("createFolderButton")),
                          Qt::LeftButton);
        // The form closes and its field is emptied whether or not a folder was made, so a refused
        // name is not there at the next opening.
        QVERIFY(!m_bar->createFolderOpen());
        QVERIFY(!form->isVisible());
        QVERIFY(form->field()->text().isEmpty());
        if (created) {
            QTRY_COMPARE(m_state->library().folderList().size(), 1);
            QCOMPARE(m_state->library().folderList().first().name, stored);
            QTRY_COMPARE(m_bar->folderRows().size(), 1);
        } else {
            // That nothing happens cannot be waited for, so give a wrongly made folder a moment to
            // turn up before checking that the list is still empty.
            QTest::qWait(50);
            QVERIFY(m_state->library().folderList().isEmpty());
        }
    }

    void newFolderScrollsToTop() {
        QList<data::FolderModel> folders;
        for (int i = 0; i < 30; ++i)
            folders << folder(QStringLiteral("F%1").arg(i), QStringLiteral("Folder %1").arg(i),
                              QStringLiteral("2024-05-01T10:%1:00Z").arg(i, 2, 10, QLatin1Char('0')));
        addStored(folders);
        QTRY_COMPARE(m_bar->folderRowCount(), 30);
        QScrollBar* bar = m_bar->folderList()->verticalScrollBar();
        // The scroll range is known only after the rows are laid out. Without this wait the
        // maximum could still be 0 and the scrolling below would do nothing.
        QTRY_VERIFY(bar->maximum() > 0);
        // Starting from the bottom gives the final check its meaning: a value of 0 can then only
        // come from the sidebar scrolling up by itself.
        bar->setValue(bar->maximum());
        // Dated after the thirty others, which all fall within one hour of 1 May, so it must come
        // first.
        addStored(folder("NEW", "Newest", "2024-06-01T00:00:00Z"));
        QTRY_COMPARE(m_bar->folderRowCount(), 31);
        QCOMPARE(m_bar->folderRows().first()->folderNameText(), QStringLiteral("Newest"));
        QCOMPARE(bar->value(), 0);
    }

    void deleteFolder_data() {
        QTest::addColumn<int>("notes");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("two notes: refused") << 2 << false;
        QTest::newRow("one note: refused") << 1 << false;
        QTest::newRow("empty: deleted") << 0 << true;
    }
    void deleteFolder() {
        QFETCH(int, notes);
        QFETCH(bool, deleted);
        addStored(folder("F1", "One", "2024-05-01T10:00:00Z"));
        QTRY_COMPARE(m_bar->folderRows().size(), 1);
        QList<data::NoteListItem> list;
        for (int i = 0; i < notes; ++i)
            list << noteIn("F1", i);
        // The notes exist in the library's list only and not in the store, and that is enough for
        // the folder to count as holding notes.
        m_state->library().setNotesList(list);
        SplitViewButton* row = m_bar->folderRows().first();
        // Shortened for the test, but kept long enough for the check half way, after 500 ms, to
        // find the message still up.
        row->setAlertMilliseconds(1000); // 3 s in the app
        QTest::mouseClick(row->editButton(), Qt::LeftButton);
        QVERIFY(row->showPopOver());
        QVERIFY(row->editMenu()->isVisible());
        QTest::mouseClick(row->editMenu()->deleteButton(), Qt::LeftButton);
        if (deleted) {
            // Deleting goes through the store, so the library's list and then the rows are waited
            // for. The refusal further down shows at once and is checked without a wait.
            QTRY_VERIFY(m_state->library().folderList().isEmpty());
            QTRY_VERIFY(m_bar->folderRows().isEmpty());
            return;
        }
        QVERIFY(row->alertFirstDeleteNote());
        QVERIFY(row->alertPopover()->isVisible());
        QCOMPARE(row->alertPopover()->text(), QStringLiteral("First delete all notes in this folder"));
        // First the message must last, then it must go by itself: still there after 500 ms, gone
        // within the 2 seconds after that.
        QTest::qWait(500);
        QVERIFY(row->alertFirstDeleteNote());
        QTRY_VERIFY_WITH_TIMEOUT(!row->alertFirstDeleteNote(), 2000);
        QVERIFY(!row->alertPopover()->isVisible());
        // The refusal left the folder in place.
        QCOMPARE(m_state->library().folderList().size(), 1);
    }

    void quickNotesCountsNotesOfMissingFolders() {
        // Notes of a folder not stored here are counted in Quick Notes, until the folder comes.
        m_state->library().setNotesList({noteIn(QStringLiteral("quick_notes"), 1),
                                         noteIn(QStringLiteral("F9"), 2), noteIn(QStringLiteral("F9"), 3),
                                         noteIn(QString(), 4)});
        // All four count: one filed under Quick Notes, two under the unknown F9 and one with an
        // empty folder id.
        QTRY_COMPARE(m_bar->quickNotesRow()->numberOfText(), 4);
        addStored(folder("F9", "Arrived", "2024-05-01T10:00:00Z"));
        QTRY_COMPARE(m_bar->folderRows().size(), 1);
        // The two notes of F9 move to its new row, 4 - 2 = 2. The one with the empty folder id
        // stays in Quick Notes. The notes list is not set again, so the folder's arrival alone
        // must bring on the recount.
        QTRY_COMPARE(m_bar->quickNotesRow()->numberOfText(), 2);
        QCOMPARE(m_bar->folderRows().first()->numberOfText(), 2);
    }

    void renameFolder_data() {
        QTest::addColumn<QString>("typed");
        // True for the rows that confirm the name, by button or by Return; false for Cancel.
        // "stored" is the name expected afterwards, with "One" meaning no change.
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("byReturn"); // Return in the field instead of a button
        QTest::addColumn<QString>("stored");
        QTest::newRow("done") << "Renamed" << true << false << "Renamed";
        QTest::newRow("Return does what Done does") << "Renamed" << true << true << "Renamed";
        // A name with nothing to show leaves the folder as it was, as in the create form.
        QTest::newRow("done with empty text") << "" << true << false << "One";
        QTest::newRow("Return with empty text") << "" << true << true << "One";
        QTest::newRow("done with spaces only") << "   " << true << false << "One";
        QTest::newRow("done with control characters only") << "\t\n" << true << false << "One";
        // The line break is taken out and the parts join to "Renamed", the same rule as in the
        // create form.
        QTest::newRow("control characters inside taken out") << "Re\nnamed" << true << false << "Renamed";
        QTest::newRow("cancel") << "Renamed" << false << false << "One";
    }
    void renameFolder() {
        QFETCH(QString, typed);
        QFETCH(bool, done);
        QFETCH(bool, byReturn);
        QFETCH(QString, stored);
        addStored(folder("F1", "One", "2024-05-01T10:00:00Z"));
        QTRY_COMPARE(m_bar->folderRows().size(), 1);
        SplitViewButton* row = m_bar->folderRows().first();
        QTest::mouseClick(row->editButton(), Qt::LeftButton);
        QTest::mouseClick(row->editMenu()->findChild<QPushButton*>(QStringLiteral("renameFolderButton")),
                          Qt::LeftButton);
        // Choosing Rename closes the menu and opens the form in the same step, so the two are not
        // open together.
        QVERIFY(!row->showPopOver());
        QVERIFY(row->renameShow());
        // The field starts with the current name, all of it selected.
        QCOMPARE(row->renameForm()->text(), QStringLiteral("One"));
        // With all of it selected, the first key typed replaces the old name.
        QCOMPARE(row->renameForm()->field()->selectedText(), QStringLiteral("One"));
        row->renameForm()->field()->setText(typed);
        // Return is tried only in data rows that expect the effect of Done, so `done` does not
        // matter in this branch.
        if (byReturn)
            QTest::keyClick(row->renameForm()->field(), Qt::Key_Return);
        else
            QTest::mouseClick(
                row->renameForm()->findChild<QPushButton*>(done ? QStringLiteral("renameDoneButton")
                                                                : QStringLiteral("renameCancelButton")),
                Qt::LeftButton);
        QVERIFY(!row->renameShow());
        // Waiting for the name makes sense only if it is to change. When "One" must stay, such a
        // wait would pass at once, so a short pause gives a wrong rename time to appear.
        if (done && stored != QStringLiteral("One"))
            QTRY_COMPARE(m_state->library().folderList().first().name, stored);
        else
            QTest::qWait(50);
        QCOMPARE(m_state->library().folderList().size(), 1);
        QCOMPARE(m_state->library().folderList().first().name, stored);
        // A rename keeps the folder's id and its date, so its notes stay with it and its place in
        // the list does not move.
        QCOMPARE(m_state->library().folderList().first().id, QStringLiteral("F1"));
        QCOMPARE(m_state->library().folderList().first().createdDate, QStringLiteral("2024-05-01T10:00:00Z"));
    }

    void builtInRowsHaveNoEditIcon() {
        // For the built-in rows `editButton` returns null, so code going over all rows must check
        // it before use.
        QVERIFY(!m_bar->quickNotesRow()->editButton());
        QVERIFY(!m_bar->createFolderRow()->editButton());
    }

    // Switching the system between light and dark recolours the column, the rows and the menu
    // at once; the selected row stays the system blue of the new appearance.
    void folderRefusedByTheCloudIsMarked() {
        addStored(folder("F-kept", "Trips", "2024-05-01T10:00:00Z"));
        QTRY_COMPARE(m_bar->folderRows().size(), 1);
        SplitViewButton* row = m_bar->folderRows().first();
        QVERIFY(row->notSyncedTip().isEmpty());
        // "Trips" fits the row, so without a mark the tooltip is empty, and whatever appears later
        // comes from the refusal.
        QVERIFY(row->mainButton()->toolTip().isEmpty());

        // The cloud refuses the folder's change for good: the row says it is kept here only.
        data::PendingChanges& pending = data::PendingChanges::shared();
        core::Error error;
        // A change has to be waiting before it can be refused, so one is recorded for the stored
        // folder and saved.
        QVERIFY(pending.record(data::FolderListCD::entityName, QStringLiteral("F-kept"),
                               data::PendingKind::Upsert, &error));
        QVERIFY(data::LSManager::shared().viewContext().save(&error));
        // Looks the change up anew at each call, because `refuse` and `settle` are to get the
        // entry as it stands then. If nothing waits for this folder the result is an empty change,
        // which the check below would catch by its id.
        auto change = [&] {
            for (const data::PendingChange& waiting : pending.waiting(data::FolderListCD::entityName))
                if (waiting.recordId == QStringLiteral("F-kept"))
                    return waiting;
            return data::PendingChange{};
        };
        QCOMPARE(change().recordId, QStringLiteral("F-kept"));
        QVERIFY(pending.refuse(change(), QStringLiteral("too large"), &error));
        // No wait: the mark must be on the row as soon as `refuse` returns.
        QCOMPARE(row->notSyncedTip(), MyCustomSideBar::notSyncedTip);
        // Tests for containing, not for equality, so the tooltip is free to hold the folder's name
        // as well.
        QVERIFY(row->mainButton()->toolTip().contains(MyCustomSideBar::notSyncedTip));

        // Settled again (say, edited and then sent): the mark goes.
        QVERIFY(pending.record(data::FolderListCD::entityName, QStringLiteral("F-kept"),
                               data::PendingKind::Upsert, &error));
        QVERIFY(pending.settle(change(), &error));
        // The next refusal of any record reads the marks afresh.
        emit pending.changeRefused(data::NoteListCD::entityName, QStringLiteral("another"));
        QVERIFY(row->notSyncedTip().isEmpty());
    }

    // Ten thousand folders: the list holds every one, only the rows on screen are made, and
    // scrolling, counts, selection, rename, delete and a new folder behave as with a few.
    void tenThousandFolders() {
        constexpr int count = 10000;
        storeMany(count);
        // Loading this many folders may take far longer than the usual five seconds of a waiting
        // check.
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->folderRowCount(), count, 20000);
        QCOMPARE(m_bar->headingText(), QStringLiteral("List of Folders 10000"));
        QCOMPARE(m_bar->createFolderRow()->numberOfText(), count);
        QList<data::NoteListItem> notes;
        // Row 0 shows the highest number, so folder 0 is row 9999. Its three notes let the test
        // see that a row made only after scrolling gets its count.
        for (int k = 0; k < 3; ++k)
            notes << noteIn(manyId(0), k); // the oldest folder, at the bottom of the list
        notes << noteIn(manyId(count - 1), 3) << noteIn(QStringLiteral("quick_notes"), 4);
        m_state->library().setNotesList(notes);

        // The top of the list: the newest folders, with their counts.
        const QList<SplitViewButton*> top = m_bar->folderRows();
        QVERIFY(!top.isEmpty());
        // Only a screenful of rows is made (and one on each side), not one per folder.
        QVERIFY(top.size() <= m_bar->folderList()->viewport()->height() / SplitViewButton::rowHeight + 3);
        QCOMPARE(top.first()->folderNameText(), manyName(count - 1));
        QCOMPARE(top.first()->numberOfText(), 1);
        QCOMPARE(top.at(1)->folderNameText(), manyName(count - 2));
        QVERIFY(!visibleCount(top.at(1)));
        QCOMPARE(m_bar->quickNotesRow()->numberOfText(), 1);

        // Scrolled to the end, as a user drags the scroll bar: the oldest folder, its count, and a click
        // selects it.
        QScrollBar* bar = m_bar->folderList()->verticalScrollBar();
        // The scroll range is in pixels and covers all the folders, although few rows exist: the
        // full height of 10000 rows less the part on screen. Spacing between rows would break this
        // sum.
        QCOMPARE(bar->maximum(),
                 count * SplitViewButton::rowHeight - m_bar->folderList()->viewport()->height());
        bar->setValue(bar->maximum());
        // `folderRows` returns just the rows made at the moment, so after scrolling to the end its
        // last entry is the last folder. It must be right at once, with no wait after `setValue`.
        SplitViewButton* last = m_bar->folderRows().last();
        QCOMPARE(last->folderNameText(), manyName(0));
        QCOMPARE(last->numberOfText(), 3);
        QVERIFY(visibleCount(last));
        QVERIFY(last->isVisible());
        // The row's place is translated into the sidebar's coordinates, those the list's geometry
        // is given in, to see that the last row is wholly visible and not cut off at the bottom.
        const QRect shown(last->mapTo(m_bar.get(), QPoint(0, 0)), last->size());
        QVERIFY(m_bar->folderList()->geometry().contains(shown));
        QTest::mouseClick(last->mainButton(), Qt::LeftButton);
        QCOMPARE(m_state->folderSelected().value_or(QString()), manyId(0));
        QCOMPARE(m_state->selectedFolder().id, manyId(0));
        QCOMPARE(last->textColor(), app::Theme::color(app::ColorAsset::systemBlue, app::Appearance::Light));

        // Back to the top and down again: the rows shown there again are the right ones.
        bar->setValue(0);
        QCOMPARE(m_bar->folderRows().first()->folderNameText(), manyName(count - 1));
        // The selected folder is now far out of sight, so none of the rows here may be blue: a
        // highlight belongs to the folder and not to a place on screen.
        for (SplitViewButton* row : m_bar->folderRows())
            QVERIFY(row->textColor() !=
                    app::Theme::color(app::ColorAsset::systemBlue, app::Appearance::Light));
        SplitViewButton* middle = m_bar->scrollToFolderRow(count / 2);
        QVERIFY(middle);
        // Row 5000 from the top is folder 9999 - 5000 = 4999.
        QCOMPARE(middle->folderNameText(), manyName(count - 1 - count / 2));
        QVERIFY(!visibleCount(middle));
        // Back at the last row, which may have been made again since: count and highlight must
        // come from the data and not from what the row showed before.
        last = m_bar->scrollToFolderRow(count - 1);
        QCOMPARE(last->folderNameText(), manyName(0));
        QCOMPARE(last->numberOfText(), 3);
        QCOMPARE(last->textColor(), app::Theme::color(app::ColorAsset::systemBlue, app::Appearance::Light));

        // Rename a folder far down the list through its menu.
        SplitViewButton* renamed = m_bar->scrollToFolderRow(count - 2);
        // This is row 9998, the second last, which holds folder 1.
        QTest::mouseClick(renamed->editButton(), Qt::LeftButton);
        QTest::mouseClick(renamed->editMenu()->findChild<QPushButton*>(QStringLiteral("renameFolderButton")),
                          Qt::LeftButton);
        QVERIFY(renamed->renameShow());
        renamed->renameForm()->field()->setText(QStringLiteral("Renamed far down"));
        QTest::mouseClick(renamed->renameForm()->findChild<QPushButton*>(QStringLiteral("renameDoneButton")),
                          Qt::LeftButton);
        // The folder is looked for at the same index, because renaming leaves its date and so its
        // place unchanged.
        QTRY_COMPARE(m_state->library().folderList().at(count - 2).name, QStringLiteral("Renamed far down"));
        // Fetches the row again on each try and does not use `renamed`, since the row shown at
        // this index may be another one after the list has changed.
        QTRY_COMPARE(m_bar->scrollToFolderRow(count - 2)->folderNameText(),
                     QStringLiteral("Renamed far down"));

        // Delete an empty folder in the middle through its menu.
        SplitViewButton* gone = m_bar->scrollToFolderRow(count / 2);
        // Taken before the deletion; afterwards another folder has this index. The folder here has
        // no notes, so it is not refused.
        const QString goneId = m_state->library().folderList().at(count / 2).id;
        QTest::mouseClick(gone->editButton(), Qt::LeftButton);
        QTest::mouseClick(gone->editMenu()->deleteButton(), Qt::LeftButton);
        QTRY_COMPARE(m_bar->folderRowCount(), count - 1);
        QCOMPARE(m_bar->headingText(), QStringLiteral("List of Folders 9999"));
        for (const data::FolderModel& f : m_state->library().folderList())
            QVERIFY(f.id != goneId);
        // With 9999 folders left the last index is 9998, which is `count - 2`, and the oldest
        // folder must have moved up to it.
        QCOMPARE(m_bar->scrollToFolderRow(count - 2)->folderNameText(), manyName(0));

        // A new folder from the form: first in the list, which is scrolled to it.
        m_bar->setCreateGuardMilliseconds(0);
        QTest::mouseClick(m_bar->createFolderRow()->mainButton(), Qt::LeftButton);
        m_bar->createFolderForm()->field()->setText(QStringLiteral("Brand new"));
        QTest::mouseClick(
            m_bar->createFolderForm()->findChild<QPushButton*>(QStringLiteral("createFolderButton")),
            Qt::LeftButton);
        // 9999 and the new one make 10000 again, so `count` is the right number once more.
        QTRY_COMPARE(m_bar->folderRowCount(), count);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(m_bar->folderRows().first()->folderNameText(), QStringLiteral("Brand new"));
        QVERIFY(!visibleCount(m_bar->folderRows().first()));
        // The folder that was first is now second and keeps its single note.
        QCOMPARE(m_bar->folderRows().at(1)->folderNameText(), manyName(count - 1));
        QCOMPARE(m_bar->folderRows().at(1)->numberOfText(), 1);
        QCOMPARE(m_bar->createFolderRow()->numberOfText(), count);

        // Leaves a nearly empty store for the next `init`, whose `clearStore` deletes folder by
        // folder.
        removeAllFolders();
        QTRY_COMPARE(m_bar->folderRowCount(), 0);
    }

    // A row whose menu is open keeps it while the list scrolls away and back.
    void openMenuSurvivesScrolling() {
        storeMany(200);
        QTRY_COMPARE(m_bar->folderRowCount(), 200);
        SplitViewButton* row = m_bar->folderRows().first();
        QTest::mouseClick(row->editButton(), Qt::LeftButton);
        QVERIFY(row->showPopOver());
        QScrollBar* bar = m_bar->folderList()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // The row is no longer among those on screen, yet `row` must still be valid: a row with an
        // open menu may not be deleted or given to another folder.
        QVERIFY(!m_bar->folderRows().contains(row));
        QVERIFY(row->showPopOver());
        bar->setValue(0);
        // The very same widget has to come back, not a new one for the same folder, or the open
        // menu would be lost.
        QCOMPARE(m_bar->folderRows().first(), row);
        QCOMPARE(row->folderNameText(), manyName(199));
        QVERIFY(row->editMenu()->isVisible());
        row->setShowPopOver(false);
        removeAllFolders();
        QTRY_COMPARE(m_bar->folderRowCount(), 0);
    }

    // Tab goes down the folders one by one, past the end of the screen, the list scrolling with
    // it; Shift+Tab comes back up.
    void tabGoesThroughTheFolders() {
        storeMany(200);
        QTRY_COMPARE(m_bar->folderRowCount(), 200);
        // Keyboard focus goes to the active window, and without it `focusWidget` could return null
        // in the loops below.
        QApplication::setActiveWindow(m_bar.get());
        QTRY_VERIFY(m_bar->isActiveWindow());
        // Finds the row from the focused button, which must be a direct child of its row. The
        // result is null when nothing has the focus or when the focus is outside the folder rows.
        const auto focusedRow = [] {
            QWidget* focused = QApplication::focusWidget();
            return focused ? qobject_cast<SplitViewButton*>(focused->parentWidget()) : nullptr;
        };
        m_bar->folderRows().first()->mainButton()->setFocus(Qt::TabFocusReason);
        QCOMPARE(focusedRow(), m_bar->folderRows().first());
        const int rows = 40; // well past the first screen
        // Every row takes two presses, its edit icon and then the next row's main button. After
        // `k` rounds the focus is on row `k`, so round 40 ends at "Folder number 159".
        for (int k = 1; k <= rows; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // to the row's edit icon
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // to the next row
            SplitViewButton* row = focusedRow();
            QVERIFY(row);
            QCOMPARE(row->folderNameText(), manyName(199 - k));
            QCOMPARE(QApplication::focusWidget(), row->mainButton());
            // Measured in the viewport's coordinates: the focused row has to be wholly visible, so
            // the list must have scrolled before the key press returned.
            const QRect shown(row->mapTo(m_bar->folderList()->viewport(), QPoint(0, 0)), row->size());
            QVERIFY(m_bar->folderList()->viewport()->rect().contains(shown));
        }
        QVERIFY(m_bar->folderList()->verticalScrollBar()->value() > 0);
        // Starts on row 40. The first press goes to the edit icon of the row above and the second
        // to its main button, so the first round expects "Folder number 160" and the last one, at
        // row 0, "Folder number 199".
        for (int k = rows - 1; k >= 0; --k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QVERIFY(focusedRow());
            QCOMPARE(focusedRow()->folderNameText(), manyName(199 - k));
        }
        removeAllFolders();
        QTRY_COMPARE(m_bar->folderRowCount(), 0);
    }

    void followsAppearanceLive() {
        using app::Appearance;
        using app::Theme;
        namespace ColorAsset = app::ColorAsset;
        addStored(folder("F1", "One", "2024-05-01T10:00:00Z"));
        QTRY_COMPARE(m_bar->folderRows().size(), 1);
        SplitViewButton* row = m_bar->folderRows().first();
        // Selects the row so that it has the highlight colour, and the next click opens its menu,
        // so that both are on screen while the colours change.
        QTest::mouseClick(row->mainButton(), Qt::LeftButton);
        QTest::mouseClick(row->editButton(), Qt::LeftButton);
        QVERIFY(row->editMenu()->isVisible());
        // The palette belongs to the whole application. It is put back at the end because other
        // tests compare with the light colours.
        const QPalette original = QApplication::palette();
        // Dark comes first and light second, so that a switch in each direction is seen.
        for (Appearance appearance : {Appearance::Dark, Appearance::Light}) {
            QPalette palette = original;
            const bool dark = appearance == Appearance::Dark;
            // A dark window with light text, or the other way round, is all that stands for the
            // system's setting here: the theme has to read the appearance from the palette.
            palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(245, 245, 245));
            palette.setColor(QPalette::WindowText, dark ? QColor(240, 240, 240) : QColor(10, 10, 10));
            QApplication::setPalette(palette);
            // Only the theme is waited for. Once it has changed, the sidebar, the rows and the
            // open menu must already have their new colours.
            QTRY_COMPARE(Theme::shared().appearance(), appearance);
            QCOMPARE(m_bar->palette().color(QPalette::Window),
                     Theme::color(ColorAsset::darkbgcolor, appearance));
            QCOMPARE(row->textColor(), Theme::color(ColorAsset::systemBlue, appearance));
            QCOMPARE(m_bar->quickNotesRow()->textColor(),
                     Theme::color(ColorAsset::textColorBlack, appearance));
            QCOMPARE(row->editMenu()->deleteButton()->palette().color(QPalette::ButtonText),
                     Theme::color(ColorAsset::textColorBlack, appearance));
        }
        QApplication::setPalette(original);
    }
};

// Supplies `main` with the application object that widgets need, and runs the private slots as
// tests. The moc file has to be included below because the class with Q_OBJECT is declared in a
// source file and not in a header.
QTEST_MAIN(SidebarTest)
#include "tst_sidebar.moc"

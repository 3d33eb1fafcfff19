// The main window as a user meets it on a 1600 × 1000 screen, from its opening size down to its
// narrowest: whole labels in the sidebar, whole dates and previews in the notes list, every
// formatting button in full, the editing shortcuts, the selected folder kept when the window is
// restored, and a terminal that stays quiet while the user types.
#include "app/notelibrary.h"
#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "common/profilefixture.h"
#include "common/standarderror.h"
#include "common/storedrecords.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/notepreview.h"
#include "data/noteslsmanager.h"
#include "data/recentlydeleted.h"
#include "editortesthelpers.h"
#include "ui/common/customheaderbutton.h"
#include "ui/common/popover.h"
#include "ui/editor/mymainview.h"
#include "ui/editor/richtexteditorview.h"
#include "ui/editor/toolbarmessage.h"
#include "ui/formatting/formattingiconbutton.h"
#include "ui/formatting/formattingtoolbar.h"
#include "ui/home/allfilesscreen.h"
#include "ui/home/deletednotebar.h"
#include "ui/home/hometoolbar.h"
#include "ui/home/homeview.h"
#include "ui/home/mycustomsidebar.h"
#include "ui/home/notelistmodel.h"
#include "ui/home/notenameprompt.h"
#include "ui/home/noterowdelegate.h"
#include "ui/home/notesearchfield.h"
#include "ui/home/searchresultspopover.h"
#include "ui/home/splitviewbutton.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace tivra;
using app::NoteLibrary;
using app::StateValue;
using ui::home::FormattingIconButton;
using ui::home::FormattingToolbar;
using ui::home::NoteListModel;
using ui::home::NoteRowDelegate;
using SearchScope = ui::home::SearchResultsPopover::Scope;

namespace {
// Ties the notes to their folder and is the value that the selection is compared with throughout.
const QString workId = QStringLiteral("F-work");

// Gives the widget's rectangle in window coordinates, so that widgets with different parents can
// be compared directly.
QRect inWindow(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}
} // namespace

// The tests share one window and one store and run in the order declared. Several start from the
// folder, the note or the text that the test before left behind, so moving or removing one can
// break those after it.
class TestMainWindow : public QObject {
    Q_OBJECT
    ProfileFixture m_profile;
    std::unique_ptr<ui::MainWindow> m_window;
    // Taken before the window is shown, so the layout tests can return to it after resizing.
    QSize m_openingSize;

    ui::home::HomeView* home() const { return m_window->findChild<ui::home::HomeView*>(); }
    // The regions come back as general widgets. The casts here are unchecked and hold as long as
    // the main window installs exactly these types.
    ui::home::MyCustomSideBar* sidebar() const {
        return static_cast<ui::home::MyCustomSideBar*>(home()->sidebarRegion());
    }
    ui::home::AllFilesScreen* notesList() const {
        return static_cast<ui::home::AllFilesScreen*>(home()->notesListRegion());
    }
    FormattingToolbar* formatting() const {
        return static_cast<FormattingToolbar*>(home()->toolbar()->formattingButtons());
    }
    ui::editor::RichTextEditorView* editorView() const {
        return static_cast<ui::editor::MyMainView*>(home()->editorRegion())->editorView();
    }

    // Opens the Work folder and its newest note, as a user clicks them.
    void openWorkNote() {
        ui::home::SplitViewButton* work = nullptr;
        // Looks the row up by name rather than position, because the order of the folders depends
        // on their dates.
        for (auto* row : sidebar()->folderRows())
            if (row->folderNameText() == QStringLiteral("Work"))
                work = row;
        // A failed check in this helper returns from the helper, not from the test that called it.
        QVERIFY(work);
        QTest::mouseClick(work->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(notesList()->isVisible());
        QListView* list = notesList()->listView();
        // Waits for both notes before clicking, since the position of a row is known only once the
        // list is filled.
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        // N-2 is the first row because it is dated a day after N-1: the list shows the newest note
        // first.
        QTRY_COMPARE(StateValue::shared().selectedNotes().id, QStringLiteral("N-2"));
        QTRY_VERIFY(formatting()->isVisible());
    }

private slots:
    // The order matters: settings and records are in place before the window is built, so its
    // first load finds them.
    void initTestCase() {
        // The dates the list shows are in the system's time zone: here Singapore's.
        qputenv("TZ", "Asia/Singapore");
        // From here Qt's messages go through the application's own handler until cleanupTestCase
        // restores the default one.
        core::Log::captureQtMessages();
        core::Settings::shared().setUserID(QStringLiteral("user-1"));
        // A returning user: the first-run lock prompt was answered.
        core::Settings::shared().setValue(core::SettingsKey::privacyPromptShown, true);
        addFolder({workId, QStringLiteral("user-1"), QStringLiteral("Work"),
                   QStringLiteral("2026-12-01T08:00:00Z")});
        // Created a day after Work, so it is the first row in the sidebar, where the layout test
        // looks for the long name.
        addFolder({QStringLiteral("F-long"), QStringLiteral("user-1"),
                   QStringLiteral("Recipes from grandmother's kitchen, sorted by season and by course"),
                   QStringLiteral("2026-12-02T08:00:00Z")});
        // Stored in UTC, as the list's dates are converted for display: 09:15:42 here appears as
        // 17:15:42 in Singapore, eight hours ahead.
        addNote({QStringLiteral("N-1"), QStringLiteral("Meeting notes"),
                 QStringLiteral("2026-12-14 09:15:42 +0000"), QStringLiteral("<p>Agenda for the week</p>"),
                 workId, QStringLiteral("user-1")});
        addNote({QStringLiteral("N-2"), QStringLiteral("Plans"), QStringLiteral("2026-12-15 20:08:48 +0000"),
                 QStringLiteral("<p>Hello world, and more</p>"), workId, QStringLiteral("user-1")});

        m_window = std::make_unique<ui::MainWindow>();
        m_openingSize = m_window->size();
        m_window->show();
        QApplication::setActiveWindow(m_window.get()); // no window manager under Xvfb
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Both conditions are needed: loading may not have begun yet, and then isLoading() alone
        // would be false too early.
        QTRY_VERIFY(!NoteLibrary::shared().isLoading() && NoteLibrary::shared().noteFetchCompleted());
        QTRY_COMPARE(sidebar()->folderRows().size(), 2);
        // The editor is a web page that has to load first, so it gets far more time than the
        // default wait.
        QTRY_VERIFY_WITH_TIMEOUT(editorView()->isReady(), 20000);
        // Leaves Work and N-2 open, which is where the tests below begin.
        openWorkNote();
    }
    void cleanupTestCase() {
        // The window goes while the handler is still installed, so messages from its destruction
        // are captured too.
        m_window.reset();
        qInstallMessageHandler(nullptr);
    }

    void fitsFromOpeningSizeToNarrowest_data() {
        QTest::addColumn<bool>("narrowest");
        QTest::newRow("opening size") << false;
        QTest::newRow("narrowest") << true;
    }
    // Runs the same checks at both sizes. The narrowest row comes last, so the window stays narrow
    // for the tests that follow.
    void fitsFromOpeningSizeToNarrowest() {
        QFETCH(bool, narrowest);
        // The minimum is asked of the window itself, so the test follows the limit if it changes.
        const QSize size = narrowest ? m_window->minimumSize() : m_openingSize;
        m_window->resize(size);
        QTRY_COMPARE(m_window->size(), size);
        // The window can have its new size before its content is laid out, so the inner width is
        // awaited separately.
        QTRY_COMPARE(home()->width(), size.width());
        QTest::qWait(50); // let the rows take their new widths

        // The sidebar: the built-in rows whole, the long folder name cut with the whole name in its tooltip.
        QCOMPARE(sidebar()->quickNotesRow()->shownText(), QStringLiteral("Quick Notes"));
        QCOMPARE(sidebar()->createFolderRow()->shownText(), QStringLiteral("Create Folder"));
        ui::home::SplitViewButton* longRow = sidebar()->folderRows().first();
        // A tooltip is required only when the name was cut; at a width where it fits there is
        // nothing to complete.
        if (longRow->shownText() != longRow->folderNameText())
            QCOMPARE(longRow->mainButton()->toolTip(), longRow->folderNameText());

        // The notes list: every row's title, whole date and whole preview, inside the list.
        QListView* list = notesList()->listView();
        QVERIFY(notesList()->width() <= app::ScreenMetrics::height() / 3);
        // Expected in Singapore time and newest first. 20:08:48 UTC on the 15th plus eight hours
        // is 04:08:48 on the 16th, so the day changes as well.
        const QStringList dates{QStringLiteral("16-12-2026 04:08:48"), QStringLiteral("14-12-2026 17:15:42")};
        // The preview is the first ten characters with spaces as underscores, then three dots:
        // "Hello world, and more" gives "Hello_worl...".
        const QStringList previews{QStringLiteral("Hello_worl..."), QStringLiteral("Agenda_for...")};
        for (int i = 0; i < 2; ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            // Uses the delegate's own layout with the row's real rectangle. It returns the texts
            // as they would be drawn, so a date cut for lack of room would differ from the
            // expected one.
            const auto row = NoteRowDelegate::layoutRow(list->visualRect(index),
                                                        index.data(NoteListModel::TitleRole).toString(),
                                                        index.data(NoteListModel::DateRole).toString(),
                                                        index.data(NoteListModel::PreviewRole).toString());
            QCOMPARE(row.date, dates.at(i));
            QCOMPARE(row.preview, previews.at(i));
            // Checked against the viewport, because a part may lie inside its row and still be
            // outside the visible list.
            for (const QRect& part : {row.titleRect, row.dateRect, row.previewRect})
                QVERIFY(list->viewport()->rect().contains(part));
        }

        // The toolbar: every formatting button whole, in order, clear of each other and of the
        // settings button, inside the window.
        const QList<FormattingIconButton*> buttons =
            formatting()->findChildren<FormattingIconButton*>(QString(), Qt::FindDirectChildrenOnly);
        // The search above takes direct children only, so a button nested deeper, such as one
        // inside a popover, does not count.
        QCOMPARE(buttons.size(), 11);
        // A default rectangle is not valid, so the first button is not compared with a neighbour.
        QRect previous;
        for (FormattingIconButton* button : buttons) {
            const QRect rect = inWindow(button);
            QVERIFY(button->isVisible());
            QVERIFY(m_window->rect().contains(rect));
            if (previous.isValid())
                QVERIFY(rect.left() >= previous.right());
            previous = rect;
        }
        const QRect settings = inWindow(home()->toolbar()->settingsButton());
        // After the loop, previous holds the last formatting button.
        QVERIFY(settings.left() > previous.right());
        QVERIFY(m_window->rect().contains(inWindow(home()->toolbar()->connectivityDot())));
        QVERIFY(inWindow(home()->toolbar()->searchField()).right() < inWindow(buttons.first()).left());

        // The narrow window may shrink columns and gaps, so these exact values are asked for at
        // the opening size only.
        if (!narrowest) {
            // Room to spare: the full column widths and 25 points between the icons.
            QCOMPARE(sidebar()->width(), 300);
            QCOMPARE(notesList()->width(), app::ScreenMetrics::height() / 3);
            for (int i = 1; i < buttons.size(); ++i) {
                // Measures from the right edge of one icon to the left edge of the next, not
                // between the wider buttons. The half button widths cancel out: with an icon 20
                // wide, a gap of 25 means that the buttons start 45 apart.
                const int gap = (inWindow(buttons.at(i)).left() + FormattingIconButton::buttonExtent / 2 -
                                 FormattingIconButton::iconExtent / 2) -
                                (inWindow(buttons.at(i - 1)).left() + FormattingIconButton::buttonExtent / 2 +
                                 FormattingIconButton::iconExtent / 2);
                QCOMPARE(gap, FormattingToolbar::iconSpacing);
            }
        }
    }

    void formattingButtonsAreNamed() {
        // Listed in toolbar order, since the names are compared by position.
        const QStringList names{"Highlight",      "Bold",       "Italic",     "Underline",
                                "Strikethrough",  "Text Style", "Alignment",  "Insert Table",
                                "Insert Picture", "Add Link",   "Delete Note"};
        const QList<FormattingIconButton*> buttons =
            formatting()->findChildren<FormattingIconButton*>(QString(), Qt::FindDirectChildrenOnly);
        // Compared first, so that a missing button ends the test before at() is called out of
        // range.
        QCOMPARE(buttons.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(buttons.at(i)->accessibleName(), names.at(i));
            // Only the beginning is compared, because a tooltip may go on with its shortcut, as
            // the two checks below show.
            QVERIFY(buttons.at(i)->toolTip().startsWith(names.at(i)));
        }
        QCOMPARE(formatting()->button(QStringLiteral("IconBold"))->toolTip(),
                 QStringLiteral("Bold (Ctrl+B)"));
        QCOMPARE(formatting()->button(QStringLiteral("IconLink"))->toolTip(),
                 QStringLiteral("Add Link (Ctrl+K)"));
    }

    // Typing in the editor with the shortcuts a user expects, and nothing on the terminal meanwhile.
    void editingShortcutsAndAQuietTerminal() {
        ui::editor::RichTextEditorView* view = editorView();
        view->setFocus();
        // The view passes its focus to an inner widget that exists once the page does, so both the
        // proxy and its focus are awaited.
        QTRY_VERIFY(view->focusProxy() && view->focusProxy()->hasFocus());
        // Keys are sent to the widget that has the focus; the outer view does not handle the
        // typing itself.
        QWidget* keys = view->focusProxy();
        // Collects what is written to standard error while the lambda runs. The waits inside leave
        // the lambda alone when they fail, and the test has then already been marked as failed.
        const QByteArray terminal = standardErrorOf([&] {
            // Moves the caret to the end of the note, so the typing does not land in the middle of
            // the existing text.
            QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(keys, Qt::Key_B, Qt::ControlModifier);
            // Bold is reported back by the page. Typing before that could put the first letters in
            // plain text, and the check for the whole bold word would fail.
            QTRY_VERIFY(StateValue::shared().selectedArray().contains(QStringLiteral("boldimage")));
            QTest::keyClicks(keys, QStringLiteral("bold"));
            QTRY_VERIFY(StateValue::shared().selectedNotes().content.contains(QStringLiteral("<b>bold</b>")));
            // Four steps for the four letters of "bold": the caret ends up in front of the word,
            // so arrow keys are exercised as well as letters.
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(keys, Qt::Key_Left);
            QTest::keyClicks(keys, QStringLiteral(" typed"));
            QTRY_VERIFY(StateValue::shared().selectedNotes().content.contains(QStringLiteral("typed")));
        });
        // The captured output is the failure message, so an unexpected line can be read in the
        // report.
        QVERIFY2(terminal.isEmpty(), terminal.constData());

        QTest::keyClick(keys, Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(formatting()->showAlert());
        // Closes the link dialog, which would otherwise stay open for the next test.
        formatting()->setShowAlert(false);
    }

    // The lists hold titles, dates and previews only; the note a user opens from the notes list or
    // from a search result shows the content it has in the store, and the note left behind is
    // written back with what was typed into it.
    void openedNotesShowAndSaveTheirOwnContent() {
        StateValue& state = StateValue::shared();
        // Looks up the list's light copy of a note; an unknown id gives an empty item, so a
        // comparison fails instead of crashing.
        const auto listed = [&state](const QString& id) {
            for (const data::NoteListItem& item : state.library().notesList())
                if (item.id == id)
                    return item;
            return data::NoteListItem();
        };
        const auto stored = [](const QString& id) {
            std::optional<data::Note> note;
            core::Error error;
            // QVERIFY contains a return without a value, which does not fit a lambda that returns
            // a string, hence the inner void lambda. If the read fails, the result is an empty
            // content.
            [&] { QVERIFY(data::NotesLSManager::shared().readNote(id, &note, &error)); }();
            return note.value_or(data::Note()).content;
        };
        QCOMPARE(listed(QStringLiteral("N-1")).preview, QStringLiteral("Agenda_for..."));
        const QString agenda = stored(QStringLiteral("N-1"));
        QCOMPARE(agenda, QStringLiteral("<p>Agenda for the week</p>"));

        // Type into the open note, then open the other one from the notes list.
        QTest::mouseClick(home()->toolbar()->sidebarButton(), Qt::LeftButton);
        // Hiding the sidebar is awaited before the second click, so the two clicks act as close
        // and open. Opening it again goes back to Quick Notes, and openWorkNote then makes a real
        // change of folder.
        QTRY_VERIFY(!sidebar()->isVisible());
        QTest::mouseClick(home()->toolbar()->sidebarButton(), Qt::LeftButton);
        QTRY_VERIFY(sidebar()->isVisible());
        openWorkNote();
        ui::editor::RichTextEditorView* view = editorView();
        view->setFocus();
        QTRY_VERIFY(view->focusProxy() && view->focusProxy()->hasFocus());
        QTest::keyClick(view->focusProxy(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view->focusProxy(), QStringLiteral(" zebra"));
        QTRY_VERIFY(state.selectedNotes().content.contains(QStringLiteral("zebra")));
        // Taken from the state after the last letter arrived; this exact text is expected in the
        // store and on reopening.
        const QString typed = state.selectedNotes().content;

        QListView* list = notesList()->listView();
        // Row 1 is N-1, the older note.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QTRY_COMPARE(state.selectedNotes().id, QStringLiteral("N-1"));
        // The id and the content change together, so no wait is needed here, while the page below
        // takes its time.
        QCOMPARE(state.selectedNotes().content, agenda);
        QTRY_VERIFY(view->html().contains(QStringLiteral("Agenda for the week")));
        // Leaving N-2 writes it back in the background, so the store is polled until it has the
        // typed text.
        QTRY_COMPARE(stored(QStringLiteral("N-2")), typed); // the note left behind
        // N-1 was merely opened. Text from the note left behind must not end up under its id.
        QCOMPARE(stored(QStringLiteral("N-1")), agenda);
        // The list is refreshed after the write; the expected preview comes from the same function
        // that the application uses.
        QTRY_COMPARE(listed(QStringLiteral("N-2")).preview, data::NotePreview::text(typed));

        // Open the first note again through the search.
        auto* search = static_cast<ui::home::NoteSearchField*>(home()->toolbar()->searchField());
        QTest::keyClicks(search->lineEdit(), QStringLiteral("plan"));
        // The search runs some time after the typing, so the applied query is awaited and not the
        // text in the field.
        QTRY_COMPARE(search->appliedQuery(), QStringLiteral("plan"));
        QTRY_VERIFY(search->popover() && search->popover()->isVisible());
        // "plan" matches the title "Plans" regardless of case, and no other note.
        QCOMPARE(search->searchList().size(), 1);
        QListView* results = search->popover()->listView();
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                          results->visualRect(results->model()->index(0, 0)).center());
        QTRY_COMPARE(state.selectedNotes().id, QStringLiteral("N-2"));
        // Reopened from the store, the note includes the text typed earlier in this test.
        QCOMPARE(state.selectedNotes().content, typed);
        QTRY_VERIFY(view->html().contains(QStringLiteral("zebra")));
        // Both notes are read once more, since going from N-1 to N-2 is another chance for a wrong
        // write-back.
        QCOMPARE(stored(QStringLiteral("N-1")), agenda);
        QCOMPARE(stored(QStringLiteral("N-2")), typed);
    }

    // Restoring the minimised window keeps the open folder; the sidebar button goes back to Quick Notes.
    void restoringTheWindowKeepsTheSelectedFolder() {
        // Work is still selected from the test before.
        QCOMPARE(StateValue::shared().selectedFolder().id, workId);
        m_window->showMinimized();
        QTRY_VERIFY(m_window->isMinimized());
        m_window->showNormal();
        QTRY_VERIFY(!m_window->isMinimized());
        // The sidebar is shown again on restoring, which must not count as the user opening it:
        // that would reset the folder to Quick Notes.
        QTRY_VERIFY(sidebar()->isVisible());
        QCOMPARE(StateValue::shared().selectedFolder().id, workId);
        QCOMPARE(notesList()->model()->rowCount(), 2);

        QTest::mouseClick(home()->toolbar()->sidebarButton(), Qt::LeftButton);
        QTRY_VERIFY(!sidebar()->isVisible());
        QTest::mouseClick(home()->toolbar()->sidebarButton(), Qt::LeftButton);
        QTRY_VERIFY(sidebar()->isVisible());
        QCOMPARE(StateValue::shared().selectedFolder().id, QStringLiteral("quick_notes"));
        // The two values part here: the selected folder is Quick Notes, while folderSelected still
        // holds Work.
        QCOMPARE(StateValue::shared().folderSelected().value_or(QString()), workId);
    }

    // A word only in a note's body: not a title, so "Titles" finds nothing; "Everything" finds it,
    // and choosing the result opens the note.
    void findsABodyWordFromTheToolbar() {
        auto* search = static_cast<ui::home::NoteSearchField*>(home()->toolbar()->searchField());
        QTest::mouseClick(search->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(search->lineEdit(), QStringLiteral("agenda"));
        QTRY_VERIFY(search->popover() && search->popover()->isVisible());
        // The search starts with titles, and "agenda" occurs only in the body of N-1, so the
        // popover says that there is no match.
        QTRY_VERIFY(search->popover()->showsNoRecord());
        QTest::mouseClick(search->popover()->scopeButton(SearchScope::Everything), Qt::LeftButton);
        // The typed query stays; changing the scope alone brings the result.
        QTRY_COMPARE(search->popover()->titles(), QStringList{QStringLiteral("Meeting notes")});
        QVERIFY(!search->popover()->showsNoRecord());
        // The snippet is readable text with the paragraph tags removed.
        QCOMPARE(search->hits().first().snippet, QStringLiteral("Agenda for the week"));
        QListView* list = search->popover()->listView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        QTRY_COMPARE(StateValue::shared().selectedNotes().id, QStringLiteral("N-1"));
        QTRY_VERIFY(editorView()->html().contains(QStringLiteral("Agenda for the week")));
        // Choosing a result ends the search: the popover's flag and the text are both cleared,
        // ready for the next one.
        QVERIFY(!search->showSearchSheet());
        QVERIFY(search->searchText().isEmpty());
    }

    // The user deletes a note, finds it in Recently Deleted, reads it there without being able to
    // change it, and restores it into its folder with everything it had.
    void deletedNoteIsReadOnlyThenRestored() {
        StateValue& state = StateValue::shared();
        // Dated before the other two notes, so it lands in the last row. The bold word inside lets
        // the test see that formatting survives deletion and restoring.
        const data::Note shopping{QStringLiteral("N-3"),
                                  QStringLiteral("Shopping"),
                                  QStringLiteral("2026-12-13 07:00:00 +0000"),
                                  QStringLiteral("<p>Buy <b>apples</b> and pears</p>"),
                                  workId,
                                  QString()};
        addNote(shopping);
        QCOMPARE(sidebar()->recentlyDeletedRow()->folderNameText(), QStringLiteral("Recently Deleted"));
        QVERIFY(sidebar()->recentlyDeletedRow()->isVisible()); // also while it holds nothing
        for (auto* row : sidebar()->folderRows())
            if (row->folderNameText() == QStringLiteral("Work"))
                QTest::mouseClick(row->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(state.selectedFolder().id, workId);
        QListView* list = notesList()->listView();
        // The third row must be there before it can be clicked.
        QTRY_COMPARE(list->model()->rowCount(), 3);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(2, 0)).center());
        QTRY_COMPARE(state.selectedNotes().id, QStringLiteral("N-3"));
        QTRY_VERIFY(editorView()->html().contains(QStringLiteral("apples")));

        // The first deletion moves the note to Recently Deleted; the library's list of deleted
        // notes grows by one.
        QTest::mouseClick(formatting()->button(QStringLiteral("IconDelete")), Qt::LeftButton);
        QTRY_VERIFY(state.selectedNotes().id.isEmpty());
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QTRY_COMPARE(state.library().recentlyDeletedList().size(), 1);

        QTest::mouseClick(sidebar()->recentlyDeletedRow()->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(list->model()->rowCount(), 1);
        // The text is visible beside a listed note as well, so in this folder it does not mean
        // that the list is empty.
        QVERIFY(notesList()->emptyText()->isVisible());
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Shopping"));
        home()->openNewNotePrompt(); // no new note in Recently Deleted
        QVERIFY(!state.showEnterNoteName());

        // Opened read-only: the bar with its actions, no formatting buttons, no typing, no command.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        // Selecting a deleted note sets this flag along with the selection; the bar and the
        // read-only page follow from it.
        QTRY_VERIFY(state.selectedNoteDeleted());
        QCOMPARE(state.selectedNotes().content, shopping.content);
        auto* bar = m_window->findChild<ui::home::DeletedNoteBar*>();
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(bar->restoreButton()->isVisible() && bar->deleteNowButton()->isVisible());
        // Tells the user how long a deleted note is kept.
        QVERIFY(bar->message()->text().contains(QStringLiteral("30 days")));
        QTRY_VERIFY(!formatting()->isVisible());
        ui::editor::RichTextEditorView* view = editorView();
        // The script is run again on each attempt, until the page has switched editing off.
        QTRY_COMPARE(
            editortest::runJs(view, QStringLiteral("document.getElementById('editor').isContentEditable")),
            QVariant(false));
        // The text has to be on the page before typing is tried, or the check for an unchanged
        // note would prove little.
        QTRY_VERIFY(editortest::runJs(view, QStringLiteral("document.getElementById('editor').innerHTML"))
                        .toString()
                        .contains(QStringLiteral("apples")));
        view->setFocus();
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton);
        // Selects the whole text first: if the page took any input, "zzz" would replace the note
        // and be impossible to miss.
        QTest::keyClick(view->focusProxy(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(view->focusProxy(), QStringLiteral("zzz"));
        // Commands sent the way the window's formatting toolbar sends them.
        emit formatting()->toolbarTapped({QStringLiteral("italic"), {}});
        emit formatting()->toolbarTapped({QStringLiteral("bold"), {}});
        const QString shown =
            editortest::runJs(view, QStringLiteral("document.getElementById('editor').innerHTML")).toString();
        // Italic is the command to look for, because the note has a bold word of its own and a <b>
        // would prove nothing.
        QVERIFY2(!shown.contains(QStringLiteral("zzz")) && !shown.contains(QStringLiteral("<i>")),
                 qPrintable(shown));
        QCOMPARE(state.selectedNotes().content, shopping.content);
        std::optional<data::Note> kept;
        core::Error error;
        // Reads the kept copy from Recently Deleted, since the screen and the state could look
        // right over a changed record.
        QVERIFY(data::RecentlyDeleted::shared().readNote(QStringLiteral("N-3"), &kept, nullptr, &error));
        QCOMPARE(kept->content, shopping.content);

        // Restore: back in Work, open there, editable again.
        QTest::mouseClick(bar->restoreButton(), Qt::LeftButton);
        QTRY_VERIFY(!state.selectedNoteDeleted());
        QTRY_COMPARE(state.selectedFolder().id, workId);
        QCOMPARE(state.folderSelected().value_or(QString()), workId);
        // Compares the whole note, so the title, the date and the folder have to come back along
        // with the content.
        QCOMPARE(state.selectedNotes(), shopping);
        QTRY_COMPARE(list->model()->rowCount(), 3);
        QVERIFY(!notesList()->emptyText()->isVisible());
        QTRY_VERIFY(state.library().recentlyDeletedList().isEmpty());
        QTRY_VERIFY(!bar->isVisible());
        QTRY_VERIFY(formatting()->isVisible());
        // The note is back among the ordinary stored notes, no longer just in the library's lists.
        QCOMPARE(editortest::storedContent(QStringLiteral("N-3")), shopping.content);
        QTRY_COMPARE(
            editortest::runJs(view, QStringLiteral("document.getElementById('editor').isContentEditable")),
            QVariant(true));

        // Deleted again, then deleted now: asked first, then gone for good.
        QTest::mouseClick(formatting()->button(QStringLiteral("IconDelete")), Qt::LeftButton);
        // The deleted notes' list is awaited before its row is clicked, so the note is there when
        // the folder opens.
        QTRY_COMPARE(state.library().recentlyDeletedList().size(), 1);
        QTest::mouseClick(sidebar()->recentlyDeletedRow()->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(list->model()->rowCount(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        QTRY_VERIFY(state.selectedNoteDeleted());
        QTRY_VERIFY(bar->isVisible());
        QTest::mouseClick(bar->deleteNowButton(), Qt::LeftButton);
        QTRY_VERIFY(bar->confirmation()->isVisible());
        // Cancelling comes first, to show that the question alone removes nothing; the list still
        // holds one note afterwards.
        QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!bar->confirmation()->isVisible());
        QCOMPARE(state.library().recentlyDeletedList().size(), 1);
        QTest::mouseClick(bar->deleteNowButton(), Qt::LeftButton);
        QTRY_VERIFY(bar->confirmation()->isVisible());
        QTest::mouseClick(bar->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(state.library().recentlyDeletedList().isEmpty());
        // The open note is the one being removed, so the selection is emptied and its deleted flag
        // goes with it.
        QTRY_VERIFY(state.selectedNotes().id.isEmpty());
        QVERIFY(!state.selectedNoteDeleted());
        QTRY_COMPARE(list->model()->rowCount(), 0);
        QVERIFY(notesList()->emptyText()->text().startsWith(QStringLiteral("No deleted notes")));
        // A null string means that there is no such note, unlike a note whose content is empty.
        QVERIFY(editortest::storedContent(QStringLiteral("N-3")).isNull());
    }

    // A note made from the toolbar takes the typing at once: no click into the page first.
    void aNewNoteTakesTheTyping() {
        StateValue& state = StateValue::shared();
        for (auto* row : sidebar()->folderRows())
            if (row->folderNameText() == QStringLiteral("Work"))
                QTest::mouseClick(row->mainButton(), Qt::LeftButton);
        // The folder is awaited before the button is pressed, because a new note goes into the
        // folder selected at that moment.
        QTRY_COMPARE(state.selectedFolder().id, workId);
        QTest::mouseClick(home()->toolbar()->addNoteButton(), Qt::LeftButton);
        ui::home::NoteNamePrompt* prompt = home()->notePrompt();
        QTRY_VERIFY(prompt->nameField()->isVisible());
        QTest::keyClicks(prompt->nameField(), QStringLiteral("Ideas"));
        QTest::mouseClick(prompt->createButton(), Qt::LeftButton);
        QTRY_COMPARE(state.selectedNotes().title, QStringLiteral("Ideas"));
        // Creating the note moves the focus from the prompt's name field into the page, without a
        // click.
        QTRY_VERIFY(editorView()->focusProxy() && editorView()->focusProxy()->hasFocus());
        // Sent to whichever widget has the focus, not to the editor by name, so letters would go
        // astray if the focus were elsewhere.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("first words"));
        QTRY_VERIFY(state.selectedNotes().content.contains(QStringLiteral("first words")));
        // The text reaches the store while the note stays open; no other note is selected to cause
        // a write-back.
        QTRY_VERIFY(
            editortest::storedContent(state.selectedNotes().id).contains(QStringLiteral("first words")));
    }
};

// Runs initTestCase once, then the tests in their declared order, then cleanupTestCase, inside a
// QApplication that the window needs.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

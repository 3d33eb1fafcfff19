// Finding a note and the keys of the main window, as a returning user meets them in one window:
// a search result says which folder the note is in and when it was made, and choosing it selects
// that folder in the sidebar and the note's row in the notes list, both brought into view (a
// folder at the end of a long list, a note at the end of a long folder); the field's placeholder
// names what is searched, and typed text is as readable as any text, light and dark; Return,
// Escape, Delete, Up and Down do what the buttons beside them do, and a key typed after making a
// folder lands on the new folder's row.
#include "app/appearancesetting.h"
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "common/contrast.h"
#include "common/profilefixture.h"
#include "common/storedrecords.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/deletednote.h"
#include "data/folderlsmanager.h"
#include "data/imoportantfunctions.h"
#include "data/noteslsmanager.h"
#include "ui/common/customheaderbutton.h"
#include "ui/common/messagepopover.h"
#include "ui/common/popover.h"
#include "ui/common/textbutton.h"
#include "ui/editor/mymainview.h"
#include "ui/editor/richtexteditorview.h"
#include "ui/home/allfilesscreen.h"
#include "ui/home/createfolderform.h"
#include "ui/home/deletednotebar.h"
#include "ui/home/foldereditmenu.h"
#include "ui/home/hometoolbar.h"
#include "ui/home/homeview.h"
#include "ui/home/mycustomsidebar.h"
#include "ui/home/notelistmodel.h"
#include "ui/home/notesearchfield.h"
#include "ui/home/renamefolderform.h"
#include "ui/home/searchresultspopover.h"
#include "ui/home/splitviewbutton.h"
#include "ui/mainwindow.h"
#include "ui/settings/settingscreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace tivra;
using app::NoteLibrary;
using app::StateValue;
using ui::home::NoteListModel;
using ui::home::SplitViewButton;
using Scope = ui::home::SearchResultsPopover::Scope;

namespace {
const QString user = QStringLiteral("user-1");
const QString workId = QStringLiteral("F-work");
const QString atticId = QStringLiteral("F-attic");
constexpr int fillerFolders = 60;
constexpr int workNotes = 40;

/// Types `key` where the window sends a key typed now: the open popup, else the focused widget,
/// else the active window.
void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget();
    if (target && target->focusWidget())
        target = target->focusWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

/// What the screen shows of `widget` now.
QImage shotOf(const QWidget* widget) {
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()
        ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool insideOf(const QWidget* inner, const QWidget* outer) {
    return outer->rect().contains(QRect(inner->mapTo(outer, QPoint(0, 0)), inner->size()));
}
} // namespace

class TestFindAndKeys : public QObject {
    Q_OBJECT
    ProfileFixture m_profile;
    std::unique_ptr<ui::MainWindow> m_window;

    ui::home::HomeView* home() const { return m_window->findChild<ui::home::HomeView*>(); }
    ui::home::MyCustomSideBar* sidebar() const {
        return static_cast<ui::home::MyCustomSideBar*>(home()->sidebarRegion());
    }
    ui::home::AllFilesScreen* notesList() const {
        return static_cast<ui::home::AllFilesScreen*>(home()->notesListRegion());
    }
    ui::home::NoteSearchField* search() const {
        return static_cast<ui::home::NoteSearchField*>(home()->toolbar()->searchField());
    }
    ui::editor::RichTextEditorView* editorView() const {
        return static_cast<ui::editor::MyMainView*>(home()->editorRegion())->editorView();
    }
    SplitViewButton* rowNamed(const QString& name) const {
        for (SplitViewButton* row : sidebar()->folderRows())
            if (row->folderNameText() == name && row->isVisible())
                return row;
        return nullptr;
    }
    /// Opens the folder `name` (scrolled to, clicked) as the user does.
    void openFolder(const QString& name) {
        const QList<data::FolderModel>& folders = NoteLibrary::shared().folderList();
        int index = -1;
        for (int i = 0; i < folders.size(); ++i)
            if (folders.at(i).name == name)
                index = i;
        QVERIFY(index >= 0);
        SplitViewButton* row = sidebar()->scrollToFolderRow(index);
        QVERIFY(row);
        QTest::mouseClick(row->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(StateValue::shared().selectedFolder().name, name);
    }
    /// Clicks the notes list's row `row` (the note opens).
    void clickNoteRow(int row) {
        QListView* list = notesList()->listView();
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        QTRY_COMPARE(StateValue::shared().currentSelectedNote(),
                     index.data(NoteListModel::IdRole).toString());
    }
    void closeSearch() {
        search()->setShowSearchSheet(false);
        search()->lineEdit()->clear();
    }

private slots:
    void initTestCase() {
        core::Log::captureQtMessages();
        core::Settings::shared().setUserID(user);
        // A returning user: the first-run lock prompt was answered.
        core::Settings::shared().setValue(core::SettingsKey::privacyPromptShown, true);
        // The oldest folder ends the sidebar's list, below many others; Work, the newest, starts it.
        addFolder({atticId, user, QStringLiteral("Attic"), QStringLiteral("2020-01-01T08:00:00Z")});
        for (int i = 0; i < fillerFolders; ++i)
            addFolder({QStringLiteral("F-%1").arg(i, 2, 10, QLatin1Char('0')), user,
                       QStringLiteral("Folder %1").arg(i, 2, 10, QLatin1Char('0')),
                       QStringLiteral("2021-01-01T08:%1:00Z").arg(i, 2, 10, QLatin1Char('0'))});
        addFolder({workId, user, QStringLiteral("Work"), QStringLiteral("2026-12-01T08:00:00Z")});
        // Work holds many notes; its oldest ends its list.
        addNote({QStringLiteral("N-archive"), QStringLiteral("Quarterly archive plan"),
                 QStringLiteral("2026-01-05 06:30:00 +0000"), QStringLiteral("<div>boxes</div>"), workId,
                 user});
        for (int i = 0; i < workNotes; ++i)
            addNote({QStringLiteral("N-w%1").arg(i), QStringLiteral("Work note %1").arg(i),
                     QStringLiteral("2026-11-%1 10:00:00 +0000").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                     QStringLiteral("<div>work %1</div>").arg(i), workId, user});
        addNote({QStringLiteral("N-attic"), QStringLiteral("Attic inventory"),
                 QStringLiteral("2025-03-09 18:48:00 +0000"),
                 QStringLiteral("<div>the old rocking horse</div>"), atticId, user});
        addNote({QStringLiteral("N-quick"), QStringLiteral("Shopping list"),
                 QStringLiteral("2026-12-10 07:00:00 +0000"), QStringLiteral("<div>milk</div>"),
                 data::quickNotesFolderId, user});
        // A note whose folder is not stored here shows under Quick Notes.
        addNote({QStringLiteral("N-orphan"), QStringLiteral("Orphan memo"),
                 QStringLiteral("2026-12-11 07:00:00 +0000"), QStringLiteral("<div>lost</div>"),
                 QStringLiteral("F-gone"), user});

        m_window = std::make_unique<ui::MainWindow>();
        m_window->show();
        QApplication::setActiveWindow(m_window.get()); // no window manager under Xvfb
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(
            !NoteLibrary::shared().isLoading() && NoteLibrary::shared().noteFetchCompleted(), 20000);
        QTRY_COMPARE(sidebar()->folderRowCount(), fillerFolders + 2);
        QTRY_VERIFY_WITH_TIMEOUT(editorView()->isReady(), 20000);
    }
    void cleanupTestCase() {
        app::AppearanceSetting::shared().choose(app::AppearanceChoice::System);
        m_window.reset();
        qInstallMessageHandler(nullptr);
    }

    // A result names its folder and date; choosing it selects the folder and the note's row,
    // both on screen, and opens the note.
    void resultSaysWhereAndChoosingItRevealsIt_data() {
        QTest::addColumn<Scope>("scope");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("noteId");
        QTest::addColumn<QString>("folderId");
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("last note of a long folder") << Scope::Titles << "quarterly"
                                                    << "N-archive" << workId << "Work" << true;
        QTest::newRow("folder at the end of a long list") << Scope::Titles << "INVENTORY"
                                                          << "N-attic" << atticId << "Attic" << false;
        QTest::newRow("Quick Notes") << Scope::Titles << "shopping"
                                     << "N-quick" << data::quickNotesFolderId << data::quickNotesFolderName
                                     << true;
        QTest::newRow("folder not stored: Quick Notes")
            << Scope::Titles << "orphan"
            << "N-orphan" << data::quickNotesFolderId << data::quickNotesFolderName << false;
        QTest::newRow("everything: a word of the text") << Scope::Everything << "rocking horse"
                                                        << "N-attic" << atticId << "Attic" << true;
    }
    void resultSaysWhereAndChoosingItRevealsIt() {
        QFETCH(Scope, scope);
        QFETCH(QString, query);
        QFETCH(QString, noteId);
        QFETCH(QString, folderId);
        QFETCH(QString, folderName);
        QFETCH(bool, byKeyboard);
        StateValue& state = StateValue::shared();

        // The user was elsewhere: another folder open, at the top of the lists.
        openFolder(QStringLiteral("Folder 30"));
        sidebar()->folderList()->verticalScrollBar()->setValue(0);
        notesList()->listView()->verticalScrollBar()->setValue(0);

        closeSearch();
        search()->setScope(scope);
        QTest::mouseClick(search()->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(search()->lineEdit(), query);
        QTRY_VERIFY(search()->popover() && search()->popover()->isVisible() &&
                    search()->appliedQuery() == query);
        ui::home::SearchResultsPopover* popover = search()->popover();
        QTRY_VERIFY(!popover->titles().isEmpty());
        const QString title = popover->titles().first();

        // The result's second line: the folder and the date as the notes list shows them.
        QString createdDate;
        for (const data::NoteListItem& note : state.library().notesList())
            if (note.id == noteId)
                createdDate = note.createdDate;
        QVERIFY(!createdDate.isEmpty());
        const QString date = data::ImoportantFunctions::formatDate(createdDate);
        QCOMPARE(popover->placeOf(0), folderName + QStringLiteral(" \u00B7 ") + date);

        if (byKeyboard) {
            typeKey(Qt::Key_Return);
        } else {
            QListView* results = popover->listView();
            QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                              results->visualRect(results->model()->index(0, 0)).center());
        }
        QTRY_COMPARE(state.selectedNotes().id, noteId);
        QCOMPARE(state.selectedNotes().title, title);
        QCOMPARE(state.currentSelectedNote(), noteId);
        QCOMPARE(state.folderSelected().value_or(QString()), folderId);
        QCOMPARE(state.selectedFolder().id, folderId);
        QVERIFY(!popover->isVisible());
        QVERIFY(search()->searchText().isEmpty());

        // The sidebar marks the folder's row, on screen.
        SplitViewButton* row =
            folderId == data::quickNotesFolderId ? sidebar()->quickNotesRow() : rowNamed(folderName);
        QVERIFY2(row, qPrintable(folderName));
        QTRY_COMPARE(row->textColor(), app::Theme::color(app::ColorAsset::systemBlue));
        if (row != sidebar()->quickNotesRow())
            QTRY_VERIFY(insideOf(row, sidebar()->folderList()->viewport()));

        // The notes list shows the folder with the note's row marked, on screen, with the same date.
        QListView* list = notesList()->listView();
        QTRY_VERIFY(list->isVisible());
        const int at = notesList()->model()->rowOf(noteId);
        QVERIFY(at >= 0);
        const QModelIndex index = list->model()->index(at, 0);
        QVERIFY(index.data(NoteListModel::IsCurrentRole).toBool());
        QCOMPARE(index.data(NoteListModel::DateRole).toString(), date);
        QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(index)));
    }

    // The placeholder names what is searched.
    void placeholderFollowsTheScope_data() {
        QTest::addColumn<Scope>("scope");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("everything") << Scope::Everything << "Search everything";
        QTest::newRow("titles") << Scope::Titles << "Search titles";
    }
    void placeholderFollowsTheScope() {
        QFETCH(Scope, scope);
        QFETCH(QString, placeholder);
        QTest::mouseClick(search()->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(search()->lineEdit(), QStringLiteral("note"));
        QTRY_VERIFY(search()->popover() && search()->popover()->isVisible());
        QTest::mouseClick(search()->popover()->scopeButton(scope), Qt::LeftButton);
        QCOMPARE(search()->scope(), scope);
        closeSearch();
        QCOMPARE(search()->lineEdit()->placeholderText(), placeholder);
    }

    // Typed text is in the text colour, the placeholder lighter; both readable on the field.
    void typedTextIsReadable_data() {
        QTest::addColumn<app::AppearanceChoice>("choice");
        QTest::newRow("light") << app::AppearanceChoice::Light;
        QTest::newRow("dark") << app::AppearanceChoice::Dark;
    }
    void typedTextIsReadable() {
        QFETCH(app::AppearanceChoice, choice);
        app::AppearanceSetting::shared().choose(choice);
        const auto appearance =
            choice == app::AppearanceChoice::Dark ? app::Appearance::Dark : app::Appearance::Light;
        QTRY_COMPARE(app::Theme::shared().appearance(), appearance);
        closeSearch();
        QLineEdit* field = search()->lineEdit();
        QTest::qWait(100); // painted in the new appearance

        // Measured without the caret, which is drawn in the text colour.
        field->clearFocus();
        QTest::qWait(100);
        const auto [placeholderBackground, placeholderInk] = backgroundAndInk(shotOf(field));
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, QStringLiteral("HH"));
        field->clearFocus();
        QTest::qWait(100);
        const auto [background, ink] = backgroundAndInk(shotOf(field));
        field->clear();

        const QString seen = ink.name() + " on " + background.name() + ", placeholder " +
                             placeholderInk.name() + " on " + placeholderBackground.name();
        QCOMPARE(background, placeholderBackground);
        QVERIFY2(contrast(ink, background) >= 4.5, qPrintable(seen));
        QVERIFY2(contrast(placeholderInk, background) >= 4.5, qPrintable(seen));
        // Typed text stands out more than the placeholder: they can be told apart.
        QVERIFY2(contrast(ink, background) > contrast(placeholderInk, background) + 1.0, qPrintable(seen));
        const QColor text = app::Theme::color(app::ColorAsset::textColorBlack, appearance);
        QVERIFY2(contrast(ink, text) < 1.2, qPrintable(seen + ", text colour " + text.name()));
    }

    // Keys beside the buttons: each does what its button does.
    void keysDoWhatTheButtonsDo_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("Return in the rename form") << "rename";
        QTest::newRow("Escape in Settings") << "settings";
        QTest::newRow("Down and Up in the notes list") << "updown";
        QTest::newRow("Delete on a note's row") << "delete";
        // The note the row before sent to Recently Deleted.
        QTest::newRow("Delete on a row of Recently Deleted") << "delete now";
        QTest::newRow("a key after Create Folder") << "create";
    }
    void keysDoWhatTheButtonsDo() {
        QFETCH(QString, what);
        app::AppearanceSetting::shared().choose(app::AppearanceChoice::Light);
        StateValue& state = StateValue::shared();
        ui::home::MyCustomSideBar* bar = sidebar();

        if (what == QLatin1String("rename")) {
            sidebar()->folderList()->verticalScrollBar()->setValue(0);
            SplitViewButton* row = rowNamed(QStringLiteral("Folder 59"));
            QVERIFY(row);
            QTest::mouseClick(row->editButton(), Qt::LeftButton);
            QTest::mouseClick(row->editMenu()->findChild<QPushButton*>(QStringLiteral("renameFolderButton")),
                              Qt::LeftButton);
            QTRY_VERIFY(row->renameForm() && row->renameForm()->isVisible());
            // The field starts with the folder's name, selected: typing replaces it.
            QLineEdit* field = row->renameForm()->field();
            QCOMPARE(field->text(), QStringLiteral("Folder 59"));
            QCOMPARE(field->selectedText(), QStringLiteral("Folder 59"));
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QTest::keyClicks(field, QStringLiteral("Garden"));
            QCOMPARE(field->text(), QStringLiteral("Garden"));
            typeKey(Qt::Key_Return);
            QTRY_VERIFY(!row->renameShow());
            auto nameOf = [&state](const QString& id) {
                for (const data::FolderModel& folder : state.library().folderList())
                    if (folder.id == id)
                        return folder.name;
                return QString();
            };
            QTRY_COMPARE(nameOf(QStringLiteral("F-59")), QStringLiteral("Garden"));
        } else if (what == QLatin1String("settings")) {
            openFolder(QStringLiteral("Work"));
            clickNoteRow(0); // the notes list has the keyboard
            QCOMPARE(QApplication::focusWidget(), notesList()->listView());
            QTest::mouseClick(home()->toolbar()->settingsButton(), Qt::LeftButton);
            QTRY_VERIFY(state.isSettingOpen());
            QWidget* panel = home()->settingsRegion();
            QTRY_VERIFY(panel->isVisible());
            typeKey(Qt::Key_Escape);
            QTRY_VERIFY(!state.isSettingOpen());
            QTRY_VERIFY(!panel->isVisible());
            // The keyboard is back where it was.
            QCOMPARE(QApplication::focusWidget(), notesList()->listView());
            // Opened again and a switch of it used first: Escape still closes it.
            QTest::mouseClick(home()->toolbar()->settingsButton(), Qt::LeftButton);
            QTRY_VERIFY(state.isSettingOpen() && panel->isVisible());
            auto* settings = qobject_cast<ui::settings::SettingScreen*>(panel);
            QVERIFY(settings);
            settings->editScreenLockButton()->setFocus(Qt::TabFocusReason);
            typeKey(Qt::Key_Escape);
            QTRY_VERIFY(!state.isSettingOpen());
        } else if (what == QLatin1String("updown")) {
            openFolder(QStringLiteral("Work"));
            clickNoteRow(0);
            const NoteListModel* model = notesList()->model();
            for (const auto& [key, row] :
                 {std::pair{Qt::Key_Down, 1}, std::pair{Qt::Key_Down, 2}, std::pair{Qt::Key_Up, 1}}) {
                typeKey(key);
                QTRY_COMPARE(state.selectedNotes().id, model->note(row).id);
                QCOMPARE(state.currentSelectedNote(), model->note(row).id);
                QVERIFY(model->index(row).data(NoteListModel::IsCurrentRole).toBool());
            }
            // At the end of the list Down stays on the last row, brought into view.
            clickNoteRow(model->rowCount() - 1);
            typeKey(Qt::Key_Down);
            QTest::qWait(50);
            QCOMPARE(state.currentSelectedNote(), model->note(model->rowCount() - 1).id);
        } else if (what == QLatin1String("delete")) {
            openFolder(QStringLiteral("Work"));
            clickNoteRow(1);
            const QString id = state.currentSelectedNote();
            const int before = notesList()->model()->rowCount();
            QTRY_VERIFY(home()->toolbar()->formattingButtons()->isVisible());
            typeKey(Qt::Key_Delete);
            // Gone to Recently Deleted, with the message the Delete button shows.
            QTRY_VERIFY(home()->deleteSuccess());
            QVERIFY(home()->deleteMessagePopover()->isVisible());
            QCOMPARE(home()->deleteMessagePopover()->text(), QStringLiteral("Note Deleted Successfully"));
            QTRY_COMPARE(notesList()->model()->rowCount(), before - 1);
            QTRY_VERIFY(std::any_of(state.library().recentlyDeletedList().cbegin(),
                                    state.library().recentlyDeletedList().cend(),
                                    [&](const data::DeletedNote& deleted) { return deleted.note.id == id; }));
            QVERIFY(state.selectedNotes().id.isEmpty());
        } else if (what == QLatin1String("delete now")) {
            QTest::mouseClick(bar->recentlyDeletedRow()->mainButton(), Qt::LeftButton);
            QTRY_VERIFY(state.isRecentlyDeletedShown());
            QTRY_VERIFY(notesList()->model()->rowCount() > 0);
            clickNoteRow(0);
            QTRY_VERIFY(state.selectedNoteDeleted());
            // Delete asks, as "Delete Now" does; nothing is removed before the answer.
            auto* deletedBar = m_window->findChild<ui::home::DeletedNoteBar*>();
            QVERIFY(deletedBar);
            typeKey(Qt::Key_Delete);
            QTRY_VERIFY(deletedBar->confirmation()->isVisible());
            QCOMPARE(notesList()->model()->rowCount(), int(state.library().recentlyDeletedList().size()));
            QTest::mouseClick(deletedBar->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY(!deletedBar->confirmation()->isVisible());
            QVERIFY(!state.library().recentlyDeletedList().isEmpty());
        } else if (what == QLatin1String("create")) {
            QVERIFY(state.isDrawerOpen());
            QTest::qWait(bar->createGuardMilliseconds); // the Create Folder row takes clicks again
            QTest::mouseClick(bar->createFolderRow()->mainButton(), Qt::LeftButton);
            ui::home::CreateFolderForm* form = bar->createFolderForm();
            QTRY_VERIFY(form && form->isVisible());
            QTest::keyClicks(form->field(), QStringLiteral("Receipts"));
            typeKey(Qt::Key_Return);
            QTRY_VERIFY(!form->isVisible());
            QTRY_COMPARE(state.library().folderList().first().name, QStringLiteral("Receipts"));
            // The window gets the keyboard back, as a window manager gives it once the popup closed
            // (Xvfb has none: the window lost it to the popup for good).
            QTest::qWait(200);
            if (QApplication::activeWindow() != m_window.get()) {
                QApplication::setActiveWindow(nullptr);
                QApplication::setActiveWindow(m_window.get());
            }
            // The new folder's row has the keyboard; a space pressed now never hides the sidebar.
            QTRY_VERIFY(QApplication::focusWidget());
            SplitViewButton* created = rowNamed(QStringLiteral("Receipts"));
            QVERIFY(created);
            QTRY_COMPARE(QApplication::focusWidget(), created->mainButton());
            typeKey(Qt::Key_Space);
            QTest::qWait(100);
            QVERIFY(state.isDrawerOpen());
            QVERIFY(bar->isVisible());
        }
    }
};

QTEST_MAIN(TestFindAndKeys)
#include "tst_findandkeys.moc"

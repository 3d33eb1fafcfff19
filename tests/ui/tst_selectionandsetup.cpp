// What a new user meets in the first hour, in one real window under Xvfb: the text of the empty
// editor pane with and without notes, the times in the notes list in the user's time zone, the
// selection after a folder is created or deleted (and New Note working, or saying why not), and
// Cloud Sync without a cloud project: the dialog, the settings switch and the network indicator.
#include "app/account.h"
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "common/profilefixture.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/foldermodel.h"
#include "data/noteslsmanager.h"
#include "sync/authendpoints.h"
#include "sync/cloudaccount.h"
#include "ui/common/customheaderbutton.h"
#include "ui/common/messagepopover.h"
#include "ui/common/popover.h"
#include "ui/common/textbutton.h"
#include "ui/common/toggleswitch.h"
#include "ui/editor/mymainview.h"
#include "ui/home/allfilesscreen.h"
#include "ui/home/createfolderform.h"
#include "ui/home/emptynoteview.h"
#include "ui/home/foldereditmenu.h"
#include "ui/home/hometoolbar.h"
#include "ui/home/homeview.h"
#include "ui/home/mycustomsidebar.h"
#include "ui/home/notelistmodel.h"
#include "ui/home/notenameprompt.h"
#include "ui/home/noterowdelegate.h"
#include "ui/home/splitviewbutton.h"
#include "ui/mainwindow.h"
#include "ui/settings/cloudsyncdialog.h"
#include "ui/settings/settingscreen.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <optional>

using namespace tivra;
using app::NoteLibrary;
using app::StateValue;
using ui::home::EmptyNoteView;
using ui::home::HomeView;
using ui::home::NoteListModel;
using ui::settings::CloudSyncDialog;

namespace {

const QString userId = QStringLiteral("user-1");
/// A note made at 18:48:40 UTC: the time every zone below shows differently.
const QString madeAt = QStringLiteral("2026-12-16 18:48:40 +0000");

bool storeFolder(const data::FolderModel& folder) {
    bool done = false;
    core::performOnMain([&] {
        data::FolderLSManager::shared().addFolder(folder, false,
                                                  [&](const core::Result<bool>&) { done = true; });
    });
    return QTest::qWaitFor([&] { return done; });
}

bool storeNote(const data::Note& note) {
    bool done = false;
    core::performOnMain([&] {
        data::NotesLSManager::shared().addNote(note, false, [&](const core::Result<bool>&) { done = true; });
    });
    return QTest::qWaitFor([&] { return done; });
}

std::optional<data::Note> storedNote(const QString& id) {
    std::optional<data::Note> found;
    bool done = false;
    data::NotesLSManager::shared().fetchNote(id, [&](const core::Result<std::optional<data::Note>>& result) {
        if (result.isSuccess())
            found = result.value();
        done = true;
    });
    QTest::qWaitFor([&] { return done; });
    return found;
}

/// Why `label` does not show its whole text in its rectangle; empty when it does.
QString clipped(const QLabel* label) {
    if (!label->isVisible() || label->text().isEmpty())
        return {};
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            return QStringLiteral("%1: needs %2 px of height, has %3")
                .arg(label->objectName(), QString::number(needed), QString::number(label->height()));
        // A word longer than the width cannot wrap.
        const QFontMetrics metrics(label->font());
        for (const QString& word : label->text().split(QRegularExpression(QStringLiteral("\\s+"))))
            if (metrics.horizontalAdvance(word) > room.width())
                return QStringLiteral("%1: \"%2\" is wider than %3 px")
                    .arg(label->objectName(), word, QString::number(room.width()));
        return {};
    }
    const QSize needed = label->fontMetrics().size(0, label->text());
    if (needed.width() > room.width() || needed.height() > room.height())
        return QStringLiteral("%1: needs %2 × %3 px, has %4 × %5")
            .arg(label->objectName(), QString::number(needed.width()), QString::number(needed.height()),
                 QString::number(room.width()), QString::number(room.height()));
    return {};
}

/// Sets an environment variable for the life of the guard, then puts back what was there.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const QByteArray& value) : m_name(name), m_before(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentGuard() {
        if (m_before.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, m_before);
    }

private:
    const char* m_name;
    QByteArray m_before;
};

} // namespace

class TestSelectionAndSetup : public QObject {
    Q_OBJECT
    ProfileFixture m_profile;
    std::unique_ptr<ui::MainWindow> m_window;

    HomeView* home() const { return m_window->findChild<HomeView*>(); }
    ui::home::MyCustomSideBar* sidebar() const {
        return static_cast<ui::home::MyCustomSideBar*>(home()->sidebarRegion());
    }
    ui::home::AllFilesScreen* notesList() const {
        return static_cast<ui::home::AllFilesScreen*>(home()->notesListRegion());
    }
    EmptyNoteView* emptyView() const { return home()->editorRegion()->findChild<EmptyNoteView*>(); }
    ui::home::SplitViewButton* folderRow(const QString& name) const {
        for (ui::home::SplitViewButton* row : sidebar()->folderRows())
            if (row->folderNameText() == name)
                return row;
        return nullptr;
    }
    /// The ids the notes list shows, top to bottom.
    QStringList listedIds() const {
        QStringList ids;
        QAbstractItemModel* model = notesList()->listView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            ids << model->index(row, 0).data(NoteListModel::IdRole).toString();
        return ids;
    }
    /// Clicks a row of the sidebar, as the user does; Quick Notes opens the name prompt, closed here.
    void click(ui::home::SplitViewButton* row) {
        QVERIFY(row);
        QTest::mouseClick(row->mainButton(), Qt::LeftButton);
        if (StateValue::shared().showEnterNoteName()) {
            QTRY_VERIFY(home()->notePromptPopover()->isVisible());
            QTest::keyClick(home()->notePromptPopover(), Qt::Key_Escape);
            QTRY_VERIFY(!StateValue::shared().showEnterNoteName());
        }
    }
    /// Makes a folder through the sidebar's Create Folder form.
    void createFolder(const QString& name) {
        QTRY_VERIFY(!sidebar()->isButtonDisabled());
        QTest::mouseClick(sidebar()->createFolderRow()->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(sidebar()->createFolderForm() && sidebar()->createFolderForm()->isVisible());
        QTest::keyClicks(sidebar()->createFolderForm()->field(), name);
        QTest::mouseClick(sidebar()->createFolderForm()->findChild<QPushButton*>(), Qt::LeftButton);
        QTRY_VERIFY(folderRow(name));
    }
    /// Deletes a folder through its row's menu.
    void deleteFolder(const QString& name) {
        ui::home::SplitViewButton* row = folderRow(name);
        QVERIFY(row);
        QTest::mouseClick(row->editButton(), Qt::LeftButton);
        QTRY_VERIFY(row->editMenu() && row->editMenu()->isVisible());
        QTest::mouseClick(row->editMenu()->deleteButton(), Qt::LeftButton);
        QTRY_VERIFY(!folderRow(name));
    }
    /// Names and creates a note in the open prompt; returns its id.
    QString nameNote(const QString& title) {
        ui::home::NoteNamePrompt* prompt = home()->notePrompt();
        if (!QTest::qWaitFor([&] { return prompt->nameField()->isVisible(); }))
            return {};
        QTest::keyClicks(prompt->nameField(), title);
        QTest::mouseClick(prompt->createButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return StateValue::shared().selectedNotes().title == title; }))
            return {};
        return StateValue::shared().selectedNotes().id;
    }

private slots:
    void initTestCase() {
        core::Log::captureQtMessages();
        // No emulator, no project: this copy as it is built.
        for (const char* name : {"FIRESTORE_EMULATOR_HOST", "FIREBASE_AUTH_EMULATOR_HOST", "GCLOUD_PROJECT"})
            qunsetenv(name);
        core::Settings::shared().setUserID(userId);
        // A returning user's profile: the first-run lock prompt was answered; folders, no notes yet.
        core::Settings::shared().setValue(core::SettingsKey::privacyPromptShown, true);
        QVERIFY(storeFolder({QStringLiteral("F-work"), userId, QStringLiteral("Work"),
                             QStringLiteral("2026-12-01T08:00:00Z")}));
        m_window = std::make_unique<ui::MainWindow>();
        m_window->show();
        QApplication::setActiveWindow(m_window.get()); // no window manager under Xvfb
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(!NoteLibrary::shared().isLoading() && NoteLibrary::shared().noteFetchCompleted());
        QTRY_VERIFY(folderRow(QStringLiteral("Work")));
    }
    void cleanupTestCase() {
        m_window.reset();
        qInstallMessageHandler(nullptr);
    }

    // With no note at all the pane invites the first; once there are notes it asks to pick one.
    void editorPaneText_data() {
        QTest::addColumn<bool>("withNotes");
        QTest::addColumn<QString>("headline");
        QTest::newRow("no notes") << false << EmptyNoteView::headline;
        QTest::newRow("notes, none open") << true << EmptyNoteView::selectHeadline;
    }
    void editorPaneText() {
        QFETCH(bool, withNotes);
        QFETCH(QString, headline);
        if (withNotes)
            QVERIFY(storeNote({QStringLiteral("N-made"), QStringLiteral("Made at"), madeAt, QString(),
                               data::quickNotesFolderId, userId}));
        click(sidebar()->quickNotesRow());
        QTRY_COMPARE(listedIds().size(), withNotes ? 1 : 0);
        QVERIFY(StateValue::shared().selectedNotes().id.isEmpty());
        EmptyNoteView* view = emptyView();
        QVERIFY(view);
        QTRY_VERIFY(view->isVisible());
        QTRY_COMPARE(view->headlineText(), headline);
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            if (label->text() == EmptyNoteView::headline || label->text() == EmptyNoteView::selectHeadline)
                QVERIFY(label->isVisible());
            const QString cut = clipped(label);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
        // The invitation to start writing goes with the empty library.
        bool detailShown = false;
        for (const QLabel* label : view->findChildren<QLabel*>())
            detailShown =
                detailShown || (label->isVisible() && label->accessibleName() == EmptyNoteView::detail);
        QCOMPARE(detailShown, !withNotes);
    }

    // The list shows a note's time in the time zone of the user's system; the stored text stays.
    void timeShownInTheList_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTC") << QByteArray("UTC") << "16-12-2026 18:48:40";
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin") << "16-12-2026 19:48:40";
        QTest::newRow("New York") << QByteArray("America/New_York") << "16-12-2026 13:48:40";
        QTest::newRow("Singapore") << QByteArray("Asia/Singapore") << "17-12-2026 02:48:40";
    }
    void timeShownInTheList() {
        QFETCH(QByteArray, tz);
        QFETCH(QString, shown);
        EnvironmentGuard zone("TZ", tz);
        // The list reads its dates when it shows a folder: shown again, under the zone of this row.
        click(folderRow(QStringLiteral("Work")));
        click(sidebar()->quickNotesRow());
        QTRY_COMPARE(listedIds(), QStringList{QStringLiteral("N-made")});
        QListView* list = notesList()->listView();
        const QModelIndex index = list->model()->index(0, 0);
        const auto row = ui::home::NoteRowDelegate::layoutRow(
            list->visualRect(index), index.data(NoteListModel::TitleRole).toString(),
            index.data(NoteListModel::DateRole).toString(),
            index.data(NoteListModel::PreviewRole).toString());
        QCOMPARE(row.date, shown);
        QVERIFY(list->viewport()->rect().contains(row.dateRect));
        QCOMPARE(storedNote(QStringLiteral("N-made"))->createdDate, madeAt);
    }

    // After a folder is made the selection stays where it was; after the selected folder is
    // deleted Quick Notes is selected, and New Note (button or Ctrl+N) files the note there.
    void deletingTheSelectedFolderSelectsQuickNotes_data() {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("New Note button") << false;
        QTest::newRow("Ctrl+N") << true;
    }
    void deletingTheSelectedFolderSelectsQuickNotes() {
        QFETCH(bool, byShortcut);
        StateValue& state = StateValue::shared();
        const QString name = byShortcut ? QStringLiteral("Shortcuts") : QStringLiteral("Buttons");
        click(folderRow(QStringLiteral("Work")));
        QCOMPARE(state.folderSelected().value_or(QString()), QStringLiteral("F-work"));

        createFolder(name);
        QTRY_VERIFY(!sidebar()->createFolderOpen());
        // Made, the folder leaves the selection where it was: Work, highlighted and listed.
        QCOMPARE(state.folderSelected().value_or(QString()), QStringLiteral("F-work"));
        QCOMPARE(state.selectedFolder().id, QStringLiteral("F-work"));
        QCOMPARE(folderRow(QStringLiteral("Work"))->textColor(),
                 app::Theme::color(app::ColorAsset::systemBlue));

        click(folderRow(name));
        const QString folderId = state.selectedFolder().id;
        QCOMPARE(state.folderSelected().value_or(QString()), folderId);
        deleteFolder(name);
        QTRY_COMPARE(state.selectedFolder().id, data::quickNotesFolderId);
        QCOMPARE(state.folderSelected().value_or(QString()), data::quickNotesFolderId);
        QCOMPARE(sidebar()->quickNotesRow()->textColor(), app::Theme::color(app::ColorAsset::systemBlue));
        QTRY_VERIFY(listedIds().contains(QStringLiteral("N-made")));

        if (byShortcut)
            QTest::keyClick(m_window.get(), Qt::Key_N, Qt::ControlModifier);
        else
            QTest::mouseClick(home()->toolbar()->addNoteButton(), Qt::LeftButton);
        QTRY_VERIFY(home()->notePromptPopover()->isVisible());
        const QString id = nameNote(QStringLiteral("After ") + name);
        QVERIFY(!id.isEmpty());
        QCOMPARE(storedNote(id)->folderId, data::quickNotesFolderId);
        QTRY_VERIFY(listedIds().contains(id));
        QCOMPARE(state.currentSelectedNote(), id);
    }

    // A note is never filed in a folder that is gone, even when the folder goes (deleted by the
    // cloud, say) after the user asked for the note: it is filed, listed and selected in Quick Notes.
    void aNoteWhoseFolderVanishedGoesToQuickNotes_data() {
        QTest::addColumn<bool>("whileNaming");
        QTest::newRow("folder gone before New Note") << false;
        QTest::newRow("folder gone while the name is typed") << true;
    }
    void aNoteWhoseFolderVanishedGoesToQuickNotes() {
        QFETCH(bool, whileNaming);
        StateValue& state = StateValue::shared();
        const data::FolderModel trip{whileNaming ? QStringLiteral("F-trip-2") : QStringLiteral("F-trip-1"),
                                     userId, QStringLiteral("Trip"), QStringLiteral("2026-12-02T08:00:00Z")};
        QVERIFY(storeFolder(trip));
        QTRY_VERIFY(folderRow(QStringLiteral("Trip")));
        click(folderRow(QStringLiteral("Trip")));
        QCOMPARE(state.selectedFolder().id, trip.id);
        const auto removeTrip = [&] {
            bool done = false;
            data::FolderLSManager::shared().deleteFolder(
                trip, [&](const core::Result<bool>&) { done = true; }, false);
            return QTest::qWaitFor([&] { return done; });
        };

        QString id;
        if (whileNaming) {
            home()->toolbar()->addNoteButton()->click();
            ui::home::NoteNamePrompt* prompt = home()->notePrompt();
            QTRY_VERIFY(prompt->nameField()->isVisible());
            QTest::keyClicks(prompt->nameField(), QStringLiteral("Packing list"));
            // Gone from the store; the window has not heard of it yet when Create is pressed.
            bool done = false;
            data::FolderLSManager::shared().deleteFolder(
                trip, [&](const core::Result<bool>&) { done = true; }, false);
            QVERIFY(!state.isGoneFolder(trip.id));
            prompt->pressCreate();
            QTRY_COMPARE(state.selectedNotes().title, QStringLiteral("Packing list"));
            id = state.selectedNotes().id;
            QTRY_VERIFY(done);
        } else {
            QVERIFY(removeTrip());
            QTRY_COMPARE(state.selectedFolder().id, data::quickNotesFolderId);
            home()->newNoteAction()->trigger();
            id = nameNote(QStringLiteral("Tickets"));
        }
        QVERIFY(!id.isEmpty());
        QCOMPARE(storedNote(id)->folderId, data::quickNotesFolderId);
        QCOMPARE(state.selectedNotes().folderId, data::quickNotesFolderId);
        QTRY_COMPARE(state.selectedFolder().id, data::quickNotesFolderId);
        QCOMPARE(state.folderSelected().value_or(QString()), data::quickNotesFolderId);
        QTRY_VERIFY(listedIds().contains(id));
        QCOMPARE(state.currentSelectedNote(), id);
        QTRY_VERIFY(!folderRow(QStringLiteral("Trip")));
    }

    // Where New Note makes no note it says why, under its button.
    void newNoteSaysWhyItMakesNone_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("message");
        QTest::newRow("Recently Deleted") << "deleted" << HomeView::noNoteInRecentlyDeletedMessage;
        QTest::newRow("folder form open") << "create" << HomeView::finishFolderFirstMessage;
    }
    void newNoteSaysWhyItMakesNone() {
        QFETCH(QString, where);
        QFETCH(QString, message);
        StateValue& state = StateValue::shared();
        click(sidebar()->quickNotesRow());
        ui::home::MessagePopover* said = home()->newNoteMessagePopover();
        if (where == QLatin1String("deleted")) {
            click(sidebar()->recentlyDeletedRow());
            QTest::mouseClick(home()->toolbar()->addNoteButton(), Qt::LeftButton);
        } else {
            QTRY_VERIFY(!sidebar()->isButtonDisabled());
            QTest::mouseClick(sidebar()->createFolderRow()->mainButton(), Qt::LeftButton);
            QTRY_VERIFY(sidebar()->createFolderForm()->isVisible());
            home()->newNoteAction()->trigger(); // the form holds the keyboard: Ctrl+N goes nowhere else
        }
        QVERIFY(!state.showEnterNoteName());
        QTRY_VERIFY(said->isVisible());
        QCOMPARE(said->text(), message);
        for (const QLabel* label : said->findChildren<QLabel*>()) {
            const QString cut = clipped(label);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
        QVERIFY(m_window->frameGeometry().contains(said->frameGeometry()));
        if (where == QLatin1String("create")) {
            // Escape closes the form; the selection goes back to Quick Notes and New Note works.
            QTest::keyClick(sidebar()->createFolderForm(), Qt::Key_Escape);
            QTRY_VERIFY(!sidebar()->createFolderOpen());
            QCOMPARE(state.folderSelected().value_or(QString()), data::quickNotesFolderId);
            home()->newNoteAction()->trigger();
            QTRY_VERIFY(home()->notePromptPopover()->isVisible());
            QVERIFY(!said->isVisible());
            QTest::keyClick(home()->notePromptPopover(), Qt::Key_Escape);
        }
        click(sidebar()->quickNotesRow());
    }

    // Without a cloud project the settings say so, the switch says so when turned on, and the
    // network indicator says it measures the network.
    void cloudSettingsWithoutAProject() {
        StateValue& state = StateValue::shared();
        state.setIsSettingOpen(true);
        auto* screen = qobject_cast<ui::settings::SettingScreen*>(home()->settingsRegion());
        QVERIFY(screen);
        QTRY_VERIFY(screen->isVisible() && screen->width() > 200);
        QCOMPARE(screen->cloudStatusButton()->text(), ui::settings::SettingScreen::noProjectStatus);
        QVERIFY(screen->cloudSyncSwitch()->isEnabled());
        QTest::mouseClick(screen->cloudSyncSwitch(), Qt::LeftButton);
        QVERIFY(!screen->cloudSyncSwitch()->isChecked());
        QVERIFY(!core::Settings::shared().cloudSyncActive());
        QTRY_VERIFY(screen->cloudMessagePopover() && screen->cloudMessagePopover()->isVisible());
        QCOMPARE(screen->cloudMessageText(), ui::settings::SettingScreen::noProjectSwitchMessage);
        QVERIFY(m_window->geometry().contains(screen->cloudMessagePopover()->frameGeometry()));
        for (const QLabel* label : screen->cloudMessagePopover()->findChildren<QLabel*>()) {
            const QString cut = clipped(label);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
        state.setIsSettingOpen(false);

        ui::home::HomeToolbar* toolbar = home()->toolbar();
        const QString tip = toolbar->connectivityIcon()->toolTip();
        QCOMPARE(tip, toolbar->isConnectedShown() ? QStringLiteral("Network: connected")
                                                  : QStringLiteral("Network: offline"));
        QCOMPARE(toolbar->connectivityDot()->toolTip(), tip);
    }

    // The dialog says first what is missing and how to add it, with what cannot work disabled;
    // with a project it is as it always was. No text is cut, whatever it says.
    void cloudSyncDialog_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("authEmulator");
        QTest::addColumn<bool>("setUp");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no cloud.json") << QByteArray() << QByteArray() << false << QString();
        QTest::newRow("cloud.json without a key")
            << QByteArray(R"({"projectId": "my-notes"})") << QByteArray() << false
            << "Not usable yet: no API key is configured.";
        QTest::newRow("cloud.json not JSON")
            << QByteArray("projectId=my-notes") << QByteArray() << false << "is not a JSON object";
        // The service cannot be reached here: the sign-in fails, and says why in full.
        QTest::newRow("cloud.json, sign-in fails")
            << QByteArray(R"({"projectId": "my-notes", "apiKey": "key-1"})") << QByteArray("127.0.0.1:9")
            << true << QString();
    }
    void cloudSyncDialog() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, authEmulator);
        QFETCH(bool, setUp);
        QFETCH(QString, problem);
        const QString path = sync::CloudAccount::setupFile();
        QCOMPARE(path, m_profile.file(QStringLiteral("cloud.json")));
        QFile::remove(path);
        auto removed = qScopeGuard([&] { QFile::remove(path); });
        if (!file.isNull()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        EnvironmentGuard auth("FIREBASE_AUTH_EMULATOR_HOST", authEmulator);
        // Signed out, as on a fresh profile.
        core::Settings::shared().remove(core::SettingsKey::userID);
        auto signedIn = qScopeGuard([] { core::Settings::shared().setUserID(userId); });
        sync::CloudAccount account(sync::AuthEndpoints::load());
        app::Account views(account);
        int relaunches = 0;
        auto* dialog = new CloudSyncDialog(
            views, [&] { ++relaunches; }, m_window.get());
        auto closed = qScopeGuard([dialog] { delete dialog; });
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto child = [&](const char* name) { return dialog->findChild<QWidget*>(QLatin1String(name)); };
        auto label = [&](const char* name) { return dialog->findChild<QLabel*>(QLatin1String(name)); };

        QCOMPARE(child("cloudSetup")->isVisible(), !setUp);
        QCOMPARE(label("accountStatus")->text(),
                 setUp ? QStringLiteral("Not signed in. Sign in to sync your notes across your computers.")
                       : CloudSyncDialog::noProjectMessage);
        if (!setUp) {
            QCOMPARE(label("setupFile")->text(), path);
            QCOMPARE(label("setupExample")->text(), CloudSyncDialog::setupExample);
            QVERIFY(label("setupHow")->text().contains(QStringLiteral("cloud.json")));
            QCOMPARE(label("setupProblem")->isVisible(), !problem.isEmpty());
            QVERIFY2(label("setupProblem")->text().contains(problem),
                     qPrintable(label("setupProblem")->text()));
        }
        for (const char* name :
             {"emailField", "passwordField", "signUpButton", "signInButton", "cloudSyncSwitch"})
            QVERIFY2(child(name)->isEnabled() == setUp, name);

        if (setUp) {
            qobject_cast<QLineEdit*>(child("emailField"))->setText(QStringLiteral("ada@example.com"));
            qobject_cast<QLineEdit*>(child("passwordField"))->setText(QStringLiteral("a long password"));
            QTest::mouseClick(child("signInButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->isBusy(), 20000);
            QVERIFY(!label("messageLabel")->text().isEmpty());
            QCOMPARE(relaunches, 0);
        } else {
            QTest::mouseClick(child("signInButton"), Qt::LeftButton); // disabled: nothing happens
            QVERIFY(!dialog->isBusy());
        }
        QTest::qWait(50); // the dialog grows with a new text on its next layout
        // The user makes it as small as it goes: the texts wrap onto more lines, and it stays as
        // high as they need.
        dialog->resize(dialog->minimumWidth(), 0);
        QTest::qWait(50);
        for (const QLabel* shown : dialog->findChildren<QLabel*>()) {
            const QString cut = clipped(shown);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
            if (shown->isVisible())
                QVERIFY2(dialog->rect().contains(QRect(shown->mapTo(dialog, QPoint()), shown->size())),
                         qPrintable(shown->objectName()));
        }
    }
};

QTEST_MAIN(TestSelectionAndSetup)
#include "tst_selectionandsetup.moc"

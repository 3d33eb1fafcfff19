// The main window of a returning user with ten thousand folders, as the user meets it: the sidebar
// lists every folder, the oldest one, at the end of the list, shows its notes once scrolled to and
// clicked, and a folder made from the Create Folder form comes first in the list.
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "common/profilefixture.h"
#include "common/storedrecords.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/lsmanager.h"
#include "data/noteslsmanager.h"
#include "data/storecontext.h"
#include "ui/home/allfilesscreen.h"
#include "ui/home/createfolderform.h"
#include "ui/home/homeview.h"
#include "ui/home/mycustomsidebar.h"
#include "ui/home/notelistmodel.h"
#include "ui/home/splitviewbutton.h"
#include "ui/mainwindow.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace tivra;
using app::NoteLibrary;
using app::StateValue;
using ui::home::SplitViewButton;

namespace {
// The headings expected below spell this number out as 10000 and 10001, so a change here means
// changing those strings too.
constexpr int folderCount = 10000;

// Pads the number with zeros to five digits, so 0 gives "F00000" and 9999 gives "F09999".
QString folderId(int i) {
    return QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0'));
}
QString folderName(int i) {
    return QStringLiteral("Folder %1").arg(i);
}

} // namespace

// The two tests share one window and one store and run in the order they are declared. The first
// expects exactly 10000 folders, so it has to run before the one that creates another.
class TestManyFolders : public QObject {
    Q_OBJECT
    ProfileFixture m_profile;
    std::unique_ptr<ui::MainWindow> m_window;

    ui::home::HomeView* home() const { return m_window->findChild<ui::home::HomeView*>(); }
    // The cast is unchecked: it relies on the sidebar region of the home view being a
    // MyCustomSideBar. notesList() makes the same assumption about its own region.
    ui::home::MyCustomSideBar* sidebar() const {
        return static_cast<ui::home::MyCustomSideBar*>(home()->sidebarRegion());
    }
    ui::home::AllFilesScreen* notesList() const {
        return static_cast<ui::home::AllFilesScreen*>(home()->notesListRegion());
    }

private slots:
    void initTestCase() {
        core::Log::captureQtMessages();
        // The same user ID is stored with both notes added below.
        core::Settings::shared().setUserID(QStringLiteral("user-1"));
        // A returning user: the first-run lock prompt was answered.
        core::Settings::shared().setValue(core::SettingsKey::privacyPromptShown, true);
        // The folders of years, stored before the app starts; folder 0 is the oldest.
        data::StoreContext& context = data::LSManager::shared().viewContext();
        core::Error error;
        // Folders are one hour apart, so no two share a creation time and the newest-first order
        // is unambiguous. Folder 9999 lands on 2021-02-20 at 15:00 UTC.
        const QDateTime start = QDateTime::fromString(QStringLiteral("2020-01-01T00:00:00Z"), Qt::ISODate);
        for (int i = 0; i < folderCount; ++i)
            QVERIFY(context.write(
                QStringLiteral("INSERT INTO FolderListCD (createdAt, id, name) VALUES (?, ?, ?)"),
                {start.addSecs(qint64(i) * 3600).toString(Qt::ISODate), folderId(i), folderName(i)}, &error));
        // One save after the loop covers all the inserted rows.
        QVERIFY2(context.save(&error), qPrintable(error.localizedDescription()));
        // Both notes belong to folder 0 and are dated a day apart. The first test needs that for
        // its count of two and for the order of the titles.
        addNote({QStringLiteral("N-1"), QStringLiteral("First of the oldest"),
                 QStringLiteral("2026-12-14 09:15:42 +0000"), QStringLiteral("<p>One</p>"), folderId(0),
                 QStringLiteral("user-1")});
        addNote({QStringLiteral("N-2"), QStringLiteral("Second of the oldest"),
                 QStringLiteral("2026-12-15 20:08:48 +0000"), QStringLiteral("<p>Two</p>"), folderId(0),
                 QStringLiteral("user-1")});

        m_window = std::make_unique<ui::MainWindow>();
        m_window->show();
        QApplication::setActiveWindow(m_window.get()); // no window manager under Xvfb
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Waits for the folders and the notes alike. The limit of 20 seconds replaces the 5 that
        // QTRY_VERIFY allows by default, since ten thousand folders have to load.
        QTRY_VERIFY_WITH_TIMEOUT(
            !NoteLibrary::shared().isLoading() && NoteLibrary::shared().noteFetchCompleted(), 20000);
    }
    // Destroys the window while the profile fixture it ran on still exists.
    void cleanupTestCase() { m_window.reset(); }

    void theOldestFolderShowsItsNotes() {
        ui::home::MyCustomSideBar* bar = sidebar();
        QTRY_COMPARE(bar->folderRowCount(), folderCount);
        QCOMPARE(bar->headingText(), QStringLiteral("List of Folders 10000"));
        QCOMPARE(bar->createFolderRow()->numberOfText(), folderCount);
        // Newest first: the top row is folder 9999, the last one inserted.
        QCOMPARE(bar->folderRows().first()->folderNameText(), folderName(folderCount - 1));

        // Dragged to the end of the list: the oldest folder, with its two notes counted.
        QScrollBar* scroll = bar->folderList()->verticalScrollBar();
        scroll->setValue(scroll->maximum());
        SplitViewButton* oldest = bar->folderRows().last();
        QCOMPARE(oldest->folderNameText(), folderName(0));
        // Polled rather than compared once, so the count may arrive some time after the scroll.
        QTRY_COMPARE(oldest->numberOfText(), 2);
        QTest::mouseClick(oldest->mainButton(), Qt::LeftButton);
        // The click is followed step by step: first the shared state names the folder, then the
        // list becomes visible, then its two rows arrive.
        QTRY_COMPARE(StateValue::shared().selectedFolder().id, folderId(0));
        QListView* list = notesList()->listView();
        QTRY_VERIFY(list->isVisible());
        QTRY_COMPARE(list->model()->rowCount(), 2);
        // The note of 15 December comes before the one of 14 December, although it was stored
        // second.
        QCOMPARE(list->model()->index(0, 0).data(ui::home::NoteListModel::TitleRole).toString(),
                 QStringLiteral("Second of the oldest"));
        QCOMPARE(list->model()->index(1, 0).data(ui::home::NoteListModel::TitleRole).toString(),
                 QStringLiteral("First of the oldest"));
    }

    void aNewFolderComesFirst() {
        ui::home::MyCustomSideBar* bar = sidebar();
        QTest::mouseClick(bar->createFolderRow()->mainButton(), Qt::LeftButton);
        // Fetched after the click that opens the form, and checked for null before its field is
        // used.
        ui::home::CreateFolderForm* form = bar->createFolderForm();
        QVERIFY(form && form->isVisible());
        QTest::keyClicks(form->field(), QStringLiteral("Plans for next year"));
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("createFolderButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(bar->folderRowCount(), folderCount + 1);
        QCOMPARE(bar->headingText(), QStringLiteral("List of Folders 10001"));
        // The previous test left the list scrolled to its end, so a value of 0 shows that creating
        // a folder brings the list back to the top.
        QCOMPARE(bar->folderList()->verticalScrollBar()->value(), 0);
        QCOMPARE(bar->folderRows().first()->folderNameText(), QStringLiteral("Plans for next year"));
        // Folder 9999, first until now, has moved down by exactly one row.
        QCOMPARE(bar->folderRows().at(1)->folderNameText(), folderName(folderCount - 1));
    }
};

QTEST_MAIN(TestManyFolders)
#include "tst_manyfolders.moc"

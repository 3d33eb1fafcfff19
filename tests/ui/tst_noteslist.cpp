// The notes list: preview texts, the rows of the selected folder, dates, highlight and selection.
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "common/profilefixture.h"
#include "core/mainqueue.h"
#include "data/folderlsmanager.h"
#include "data/notepreview.h"
#include "data/noteslsmanager.h"
#include "data/recentlydeleted.h"
#include "ui/home/allfilesscreen.h"
#include "ui/home/notelistmodel.h"
#include "ui/home/noterowdelegate.h"

#include <QLabel>
#include <QListView>
#include <QtTest>

using namespace tivra;
using ui::home::NoteListModel;
using ui::home::NoteRowDelegate;

namespace {
// A full note with its content, for tests that go through the store. The title is made from the
// id, so "n1" gets "Title n1", and each id must be distinct where a test tells rows apart by it.
data::Note storedNote(const QString& id, const QString& folderId,
                      const QString& date = QStringLiteral("2024-05-01 09:30:05 +0000"),
                      const QString& content = QString()) {
    return data::Note{id, QStringLiteral("Title ") + id, date, content, folderId, QString()};
}
/// The note as the lists hold it.
data::NoteListItem note(const QString& id, const QString& folderId,
                        const QString& date = QStringLiteral("2024-05-01 09:30:05 +0000"),
                        const QString& content = QString()) {
    // The content goes in only as its preview: "<p>Hi</p>" is kept as "Hi", and the item has no
    // field for the full text. A test that needs the content back has to use storedNote() and
    // store() instead.
    return data::NoteListItem{id, QStringLiteral("Title ") + id, date, folderId,
                              data::NotePreview::text(content)};
}
// Adds the note through the real manager and returns once its callback has run. The callback sets
// a local flag by reference, and QTRY_VERIFY keeps the event loop turning meanwhile, so work
// queued for the main thread can run. A plain QVERIFY would look at the flag once, without that
// chance.
void store(const data::Note& note) {
    bool done = false;
    core::performOnMain(
        [&] { data::NotesLSManager::shared().addNote(note, false, [&](const auto&) { done = true; }); });
    QTRY_VERIFY(done);
}
} // namespace

// Each test drives the state (folder list, notes list, selection) and then reads the result
// through the model's roles or the screen. The profile fixture lives as long as the test object,
// while the library and the state are built anew for each test function and each of its data rows.
class NotesListTest : public QObject {
    Q_OBJECT
    ProfileFixture m_profile;
    // Declared before m_state, so that it is also destroyed after it should cleanup() not have
    // run: the state is built on this library.
    std::unique_ptr<app::NoteLibrary> m_library;
    std::unique_ptr<app::StateValue> m_state;

private slots:
    // The dates below are shown as in Singapore: the list shows them in the system's time zone.
    void initTestCase() { qputenv("TZ", "Asia/Singapore"); }
    // Qt Test calls this before each test function and again for each data row. The wait lets the
    // first load end before a test puts its own lists into the library, so that every test starts
    // from a settled state.
    void init() {
        m_library = std::make_unique<app::NoteLibrary>(
            data::FolderLSManager::shared(), data::NotesLSManager::shared(), data::RecentlyDeleted::shared());
        m_state = std::make_unique<app::StateValue>(*m_library);
        QTRY_VERIFY(!m_state->library().isLoading() && m_state->library().noteFetchCompleted());
    }
    // The state goes first because it was constructed with a reference to the library. Swapping
    // the two resets would leave it, for a moment, with a library that no longer exists.
    void cleanup() {
        m_state.reset();
        m_library.reset();
    }

    // Each row pairs a content with the exact preview. Together they fix the rules: tags go, plain
    // and non-breaking spaces become underscores, line breaks and tabs become one space, and a
    // text of more than ten characters is cut to ten with "..." added. "Hello world" has eleven,
    // so it becomes "Hello_worl...".
    void preview_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("preview");
        QTest::newRow("words cut after ten") << "<p>Hello world</p>"
                                             << "Hello_worl...";
        QTest::newRow("short word") << "<p>Hi</p>"
                                    << "Hi";
        QTest::newRow("nbsp") << "<p>a&nbsp;b</p>"
                              << "a_b";
        QTest::newRow("line break") << "one\ntwo"
                                    << "one two";
        QTest::newRow("empty paragraph") << "<p></p>"
                                         << "";
        QTest::newRow("empty content") << ""
                                       << "";
        // The limit is inclusive: ten characters stay whole and get no dots. The tags around them
        // do not count.
        QTest::newRow("exactly ten") << "<b>abcdefghij</b>"
                                     << "abcdefghij";
        // Long contents: the preview depends on their beginning only where that cannot differ.
        QTest::newRow("long text") << "<p>" + QString(300000, 'w') + " end</p>"
                                   << "wwwwwwwwww...";
        // A million characters sit inside the tag, before any visible text. Reading only a fixed
        // beginning of the content would find no text here, so the preview has to go on to the
        // paragraph.
        QTest::newRow("picture bigger than any beginning")
            << "<img src=\"data:image/png;base64," + QString(1000000, 'A') + "\"><p>Hello world</p>"
            << "Hello_worl...";
        // The 4094 line breaks put "&amp;" at positions 4094 to 4098, so a beginning of 4096 code
        // units would split it. It is also encoded twice: "&amp;nbsp;" becomes "&nbsp;" and then
        // "_". With x and eight y that makes the ten characters kept.
        QTest::newRow("entity across the first beginning")
            << QString(4094, '\n') + "&amp;nbsp;x" + QString(40, 'y') << "_xyyyyyyyy...";
        // White space at the start is trimmed and does not use up the ten characters, however long
        // it is.
        QTest::newRow("short text after long white space") << QString(100000, '\t') + "<p>Hi</p>"
                                                           << "Hi";
        // The decoded "<a>" stays in the preview, so tags have to be removed before entities are
        // decoded. In the other order it would be taken for a tag and lost.
        QTest::newRow("entities") << "&lt;a&gt;&amp;&quot;&apos;"
                                  << "<a>&\"'";
        // Without its tags this is x and y with two tabs between them and white space at both
        // ends. The ends are trimmed and the two tabs become a single space.
        QTest::newRow("trimmed and collapsed") << "\n\t<p>x</p>\t\t<p>y</p>\n"
                                               << "x y";
        // A removed tag leaves nothing in its place, not even for a br: "a<br>b" gives "ab".
        QTest::newRow("tags inside text") << "a<br>b<span class=\"k\">c</span>"
                                          << "abc";
        // The exception to the "entities" row: a br that appears only after decoding is removed as
        // well, while a decoded "<a>" is kept.
        QTest::newRow("escaped br survives tags, then goes") << "x&lt;br&gt;y"
                                                             << "xy";
        // Six emoji are twelve UTF-16 code units but six visible characters, so nothing is cut.
        // Counting with QString::size() would exceed ten and cut the text after the fifth.
        QTest::newRow("clusters not code units")
            << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                                 "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80")
            << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                                 "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
        // Each character is an e followed by a combining accent, two code units. Eleven of them
        // are cut to ten, which is twenty code units, and no accent is parted from its letter.
        QTest::newRow("eleven accented cut") << QString::fromUtf8("e\xCC\x81").repeated(11)
                                             << QString::fromUtf8("e\xCC\x81").repeated(10) + "...";
    }
    void preview() {
        QFETCH(QString, content);
        QFETCH(QString, preview);
        QCOMPARE(tivra::data::NotePreview::text(content), preview);
    }

    void rowsOfSelectedFolder_data() {
        QTest::addColumn<QStringList>("folders"); // the stored folders
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("ids");
        // Two ids that differ only in case. They are separate folders, so any comparison of folder
        // ids has to be case-sensitive.
        const QStringList both{"F", "f"};
        QTest::newRow("folder F") << both << "F" << QStringList{"n1", "n3"};
        QTest::newRow("case differs") << both << "f" << QStringList{"n4"};
        QTest::newRow("quick notes") << both << "quick_notes" << QStringList{"n2"};
        // An empty id selects nothing, and in particular does not fall back to Quick Notes.
        QTest::newRow("no folder") << both << "" << QStringList{};
        QTest::newRow("unknown folder") << both << "G" << QStringList{};
        // Notes whose folder is not stored show in Quick Notes, never nowhere.
        QTest::newRow("quick notes, no folder stored")
            << QStringList{} << "quick_notes" << QStringList{"n1", "n2", "n3", "n4"};
        // Only F is stored, so n4, whose folder is "f", counts as a note without a stored folder
        // and joins n2. A comparison that ignored case would lose it from this list.
        QTest::newRow("quick notes, one folder stored")
            << QStringList{"F"} << "quick_notes" << QStringList{"n2", "n4"};
    }
    void rowsOfSelectedFolder() {
        QFETCH(QStringList, folders);
        QFETCH(QString, selected);
        QFETCH(QStringList, ids);
        QList<data::FolderModel> stored;
        for (const QString& id : folders)
            stored << data::FolderModel{id, {}, id, QStringLiteral("2024-05-01T10:00:00Z")};
        m_state->library().setFolderList(stored);
        m_state->library().setNotesList(
            {note("n1", "F"), note("n2", "quick_notes"), note("n3", "F"), note("n4", "f")});
        data::FolderModel folder;
        folder.id = selected;
        m_state->setSelectedFolder(folder);
        // Built after the lists and the selection are set, so this checks the rows a model has
        // from its start. Changes made under a living model are checked in followsStateChanges()
        // and notesMoveWithTheirFolder().
        NoteListModel model(*m_state);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.index(row).data(NoteListModel::IdRole).toString();
        // Comparing whole lists checks the order too: the rows come in the order of the notes
        // list.
        QCOMPARE(shown, ids);
    }

    void notesMoveWithTheirFolder() {
        // A note whose folder is not here shows in Quick Notes until the folder arrives, then in it;
        // when the folder goes, back in Quick Notes. The note itself never changes.
        m_state->library().setNotesList({note("n1", "F"), note("n2", "quick_notes"), note("n3", "")});
        m_state->setSelectedFolder(data::FolderModel{"quick_notes", {}, "Quick Notes", {}});
        NoteListModel model(*m_state);
        // Asks the model afresh on each call, so the same lambda shows the rows after every change
        // of the folder list.
        auto shown = [&] {
            QStringList ids;
            for (int row = 0; row < model.rowCount(); ++row)
                ids << model.index(row).data(NoteListModel::IdRole).toString();
            return ids;
        };
        // n1 names a folder that is not stored and n3 names none at all. Both show in Quick Notes
        // beside n2.
        QCOMPARE(shown(), (QStringList{"n1", "n2", "n3"}));
        QCOMPARE(m_state->library().shownNoteCounts().value("quick_notes"), 3);
        m_state->library().setFolderList(
            {data::FolderModel{"F", {}, "F", QStringLiteral("2024-05-01T10:00:00Z")}});
        // Storing F takes n1 out of Quick Notes, but n3 has an empty folder id and stays. The
        // counts must tell the same story as the rows: 2 for Quick Notes and 1 for F.
        QCOMPARE(shown(), (QStringList{"n2", "n3"}));
        QCOMPARE(m_state->library().shownNoteCounts().value("quick_notes"), 2);
        QCOMPARE(m_state->library().shownNoteCounts().value("F"), 1);
        // The place of a note is worked out from the folder list, not written into the note. That
        // is why n1 can return to F without any update of its own.
        QCOMPARE(m_state->library().notesList().first().folderId, QStringLiteral("F"));
        // A rename moves no note: Quick Notes' rows stay as they are, not reset.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        m_state->library().setFolderList(
            {data::FolderModel{"F", {}, "Renamed", QStringLiteral("2024-05-01T10:00:00Z")}});
        QCOMPARE(resets.count(), 0);
        QCOMPARE(shown(), (QStringList{"n2", "n3"}));
        m_state->library().setFolderList({});
        QCOMPARE(shown(), (QStringList{"n1", "n2", "n3"}));
        QCOMPARE(m_state->library().shownNoteCounts().value("quick_notes"), 3);
        // A folder that is gone has no entry in the counts, rather than an entry of 0.
        QVERIFY(!m_state->library().shownNoteCounts().contains("F"));
    }

    // The model is created while its folder is still empty, so the rows that appear later can only
    // come from its reaction to the state: first to a new notes list, then to a new selection.
    void followsStateChanges() {
        m_state->setSelectedFolder(data::FolderModel{"F", {}, "F", {}});
        NoteListModel model(*m_state);
        QCOMPARE(model.rowCount(), 0);
        m_state->library().setNotesList({note("n1", "F"), note("n2", "G")});
        QCOMPARE(model.rowCount(), 1);
        m_state->setSelectedFolder(data::FolderModel{"G", {}, "G", {}});
        QCOMPARE(model.index(0).data(NoteListModel::IdRole).toString(), QStringLiteral("n2"));
    }

    // Recently Deleted lists its own notes, whatever folder they came from, the latest deleted
    // first, and follows its list.
    void recentlyDeletedRows() {
        // An ordinary note that must stay out of the deleted rows. It shows again further down,
        // once F is selected.
        m_state->library().setNotesList({note("n1", "F")});
        m_state->library().setRecentlyDeletedList({{note("d2", "G"), "2024-06-02 10:00:00 +0000"},
                                                   {note("d1", "quick_notes"), "2024-06-01 10:00:00 +0000"}});
        m_state->setSelectedFolder(data::FolderModel{"recently_deleted", {}, "Recently Deleted", {}});
        ui::home::AllFilesScreen screen(*m_state);
        NoteListModel& model = *screen.model();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0).data(NoteListModel::IdRole).toString(), QStringLiteral("d2"));
        QCOMPARE(model.index(0).data(NoteListModel::DeletedDateRole).toString(),
                 QStringLiteral("2024-06-02 10:00:00 +0000"));
        // 10:00 at +0000 is 18:00 in Singapore, eight hours ahead. The tooltip shows the converted
        // time, while DeletedDateRole gives the date as it was stored.
        QCOMPARE(model.index(0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Deleted 02-06-2024 18:00:00"));
        // In Recently Deleted this label shows even when there are rows, since it carries the
        // 30-day notice. The screen is not shown in this test, so isVisible() would be false in
        // any case; isHidden() tells whether the label itself was hidden.
        QVERIFY(!screen.emptyText()->isHidden());
        QVERIFY(screen.emptyText()->text().contains(QStringLiteral("30 days")));
        m_state->library().setRecentlyDeletedList({});
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(screen.emptyText()->text().startsWith(QStringLiteral("No deleted notes")));
        m_state->setSelectedFolder(data::FolderModel{"F", {}, "F", {}});
        QCOMPARE(model.rowCount(), 1);
        // Back in an ordinary folder, the same model gives no deletion date, so an empty value
        // marks a row that is not a deleted note.
        QVERIFY(model.index(0).data(NoteListModel::DeletedDateRole).toString().isEmpty());
        QVERIFY(screen.emptyText()->isHidden());
    }

    void rowTexts_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("shownDate");
        QTest::addColumn<QString>("shownPreview");
        // The expected time is 09:30:05 plus the eight hours of the zone set in initTestCase().
        QTest::newRow("singapore time") << "2024-05-01 09:30:05 +0000"
                                        << "<p>Hi</p>"
                                        << "01-05-2024 17:30:05"
                                        << "Hi";
        // A date that cannot be read does not drop the row: it shows "Invalid date" and keeps its
        // title.
        QTest::newRow("unparsable date") << "yesterday"
                                         << ""
                                         << "Invalid date"
                                         << "";
        // The form with T and Z, which the tests above use for folders, is not accepted as a
        // note's date, although it names a valid time.
        QTest::newRow("folder date form") << "2024-05-01T09:30:05Z"
                                          << "x"
                                          << "Invalid date"
                                          << "x";
    }
    void rowTexts() {
        QFETCH(QString, date);
        QFETCH(QString, content);
        QFETCH(QString, shownDate);
        QFETCH(QString, shownPreview);
        m_state->library().setNotesList({note("n1", "F", date, content)});
        m_state->setSelectedFolder(data::FolderModel{"F", {}, "F", {}});
        NoteListModel model(*m_state);
        QCOMPARE(model.index(0).data(NoteListModel::TitleRole).toString(), QStringLiteral("Title n1"));
        QCOMPARE(model.index(0).data(NoteListModel::DateRole).toString(), shownDate);
        QCOMPARE(model.index(0).data(NoteListModel::PreviewRole).toString(), shownPreview);
    }

    void highlightFollowsCurrentNote() {
        m_state->library().setNotesList({note("n1", "F"), note("n2", "F")});
        m_state->setSelectedFolder(data::FolderModel{"F", {}, "F", {}});
        NoteListModel model(*m_state);
        // Made after the model is filled, so that it counts only the changes caused by moving the
        // highlight.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        m_state->setCurrentSelectedNote(QStringLiteral("n2"));
        QVERIFY(!model.index(0).data(NoteListModel::IsCurrentRole).toBool());
        QVERIFY(model.index(1).data(NoteListModel::IsCurrentRole).toBool());
        // No row was highlighted before, so only the row of n2 changes. The next step changes two,
        // which brings the total to 3.
        QCOMPARE(changed.size(), 1);
        m_state->setCurrentSelectedNote(QStringLiteral("n1"));
        QVERIFY(model.index(0).data(NoteListModel::IsCurrentRole).toBool());
        QVERIFY(!model.index(1).data(NoteListModel::IsCurrentRole).toBool());
        QCOMPARE(changed.size(), 3); // the old row and the new row
    }

    void clickingRowOpensNote_data() {
        QTest::addColumn<int>("row");
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 1;
    }
    void clickingRowOpensNote() {
        QFETCH(int, row);
        // The list holds no contents: the note opens with the content it has in the store.
        const QList<data::Note> notes{storedNote("n1", "F", "2024-05-02 10:00:00 +0000", "<p>a</p>"),
                                      storedNote("n2", "F", "2024-05-01 09:30:05 +0000", "<p>b</p>")};
        for (const data::Note& stored : notes)
            store(stored);
        // The notes reach the library's list through the store, not through setNotesList(), so the
        // test waits for both to arrive before it selects their folder.
        QTRY_COMPARE(m_state->library().notesList().size(), 2);
        m_state->setSelectedFolder(data::FolderModel{"F", {}, "F", {}});
        ui::home::AllFilesScreen screen(*m_state);
        screen.resize(300, 400);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QListView* list = screen.listView();
        // The rectangle is in the viewport's coordinates, and item views take their mouse events
        // there. The click below therefore goes to the viewport, and the window has to be exposed
        // first so that the rows are laid out.
        const QRect rect = list->visualRect(screen.model()->index(row));
        QVERIFY(rect.height() >= 60);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        // Row i has to open notes.at(i), so the test also relies on n1, the later of the two
        // dates, being listed first.
        QCOMPARE(m_state->selectedNotes(), notes.at(row));
        QCOMPARE(m_state->currentSelectedNote(), notes.at(row).id);
    }

    // From the column's narrowest to its widest, a row shows its date and its preview whole (the
    // preview beside the date where it fits, else under it), all inside the row.
    void rowShowsItsWholeDateAndPreview_data() {
        QTest::addColumn<bool>("narrowest");
        QTest::newRow("narrowest") << true;
        QTest::newRow("widest") << false;
    }
    void rowShowsItsWholeDateAndPreview() {
        QFETCH(bool, narrowest);
        // 20:08:48 at +0000 is 04:08:48 on the next day in Singapore, so the date shown is the
        // 16th, not the 15th.
        m_state->library().setNotesList(
            {note("n1", "F", "2026-12-15 20:08:48 +0000", "<p>Hello world, and more</p>")});
        m_state->setSelectedFolder(data::FolderModel{"F", {}, "F", {}});
        ui::home::AllFilesScreen screen(*m_state);
        screen.resize(narrowest ? screen.minimumWidth() : screen.maximumWidth(), 400);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(screen.minimumWidth() <= screen.maximumWidth());
        QListView* list = screen.listView();
        const QModelIndex index = screen.model()->index(0);
        const QRect rect = list->visualRect(index);
        // The rows take their final width only once the view has been laid out. The layout below
        // is computed from the row's rectangle, so it has to wait for that.
        QTRY_COMPARE(list->visualRect(index).width(), list->viewport()->width());
        // Computes the rectangles and the texts of a row from the values the model gives, so the
        // layout can be checked without comparing pixels.
        const auto row = NoteRowDelegate::layoutRow(list->visualRect(index),
                                                    index.data(NoteListModel::TitleRole).toString(),
                                                    index.data(NoteListModel::DateRole).toString(),
                                                    index.data(NoteListModel::PreviewRole).toString());
        QCOMPARE(row.date, QStringLiteral("16-12-2026 04:08:48"));
        // These dots come from the ten-character cut of the preview, not from a lack of room: the
        // text equals the model's preview at both widths.
        QCOMPARE(row.preview, QStringLiteral("Hello_worl..."));
        QCOMPARE(row.title, QStringLiteral("Title n1"));
        const QRect viewport = list->viewport()->rect();
        for (const QRect& part : {row.titleRect, row.dateRect, row.previewRect}) {
            QVERIFY(viewport.contains(part));
            QVERIFY(rect.contains(part));
        }
        QVERIFY(!row.dateRect.intersects(row.previewRect));
        // Equal text alone would not show that it fits. Its rectangle must also be at least as
        // wide as the date measured in the Medium font at size 12.
        QVERIFY(row.dateRect.width() >=
                QFontMetrics(app::Theme::font(app::FontFace::Medium, 12)).horizontalAdvance(row.date));
    }

    // Odd numbers go to F and even ones to G, so F gets 50000 of the 100000 notes and row r holds
    // number 2r + 1. The last row, 49999, is therefore note 99999.
    void manyNotesStayLazy() {
        QList<data::NoteListItem> notes;
        for (int i = 0; i < 100000; ++i)
            notes.append(
                note(QString::number(i), i % 2 ? "F" : "G", "2024-05-01 09:30:05 +0000", "<p>body</p>"));
        m_state->library().setNotesList(notes);
        m_state->setSelectedFolder(data::FolderModel{"F", {}, "F", {}});
        ui::home::AllFilesScreen screen(*m_state);
        screen.resize(300, 600);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.model()->rowCount(), 50000);
        // Takes the view to the far end of the list, so it has to deal with the last rows as well
        // as the first screenful.
        screen.listView()->scrollToBottom();
        QCOMPARE(screen.model()->index(49999).data(NoteListModel::IdRole).toString(),
                 QStringLiteral("99999"));
    }
};

// Creates the application object before any test runs, which the widgets and font metrics need.
// The .moc include has to follow the class because its Q_OBJECT is in a source file, not in a
// header.
QTEST_MAIN(NotesListTest)
#include "tst_noteslist.moc"

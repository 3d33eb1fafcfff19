// Note search over a real store: the length threshold, matching, the popover's states, the order
// results are applied in, and choosing a result with the mouse or the keyboard.
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "common/profilefixture.h"
#include "common/storeelsewhere.h"
#include "core/mainqueue.h"
#include "data/folderlsmanager.h"
#include "data/lsmanager.h"
#include "data/noteslsmanager.h"
#include "data/notetitlesearch.h"
#include "data/recentlydeleted.h"
#include "ui/home/notesearchfield.h"
#include "ui/home/searchresultspopover.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

using namespace tivra;
using ui::home::NoteSearchField;
using ui::home::SearchResultsPopover;

namespace {
// Every note made here has the same date and the same body. The word "body" in that content is
// what the Everything search finds later, and choosing() rebuilds the same content for its
// expected note.
data::Note stored(const QString& id, const QString& title, const QString& folderId) {
    return data::Note{
        id,       title,    QStringLiteral("2024-05-01 09:30:05 +0000"), QStringLiteral("<p>body</p>"),
        folderId, QString()};
}
QStringList titles(const QList<data::NoteListItem>& notes) {
    QStringList list;
    for (const auto& note : notes)
        list << note.title;
    return list;
}
} // namespace

// The store is filled once and serves all the tests, while init() gives each test, and each data
// row, a fresh library, state and field. A test that adds notes has to delete them again, because
// others count on exactly the five stored at the start.
class NoteSearchTest : public QObject {
    Q_OBJECT
    ProfileFixture m_profile;
    // Each of these three is built on the one before it, so they are created in this order and
    // released in reverse.
    std::unique_ptr<app::NoteLibrary> m_library;
    std::unique_ptr<app::StateValue> m_state;
    std::unique_ptr<NoteSearchField> m_field;

    // Sends one key press per character, so the field sees every intermediate text and may start a
    // search at each. Only Latin-1 characters survive toLatin1(); other text has to be set on the
    // line edit directly.
    void typeText(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(m_field->lineEdit(), c.toLatin1());
    }
    // Done when the last applied query equals the text in the field. It suits only texts long
    // enough to start a search, since "ab" would never be applied. It also returns at once if the
    // same text was applied earlier, so a repeated search needs another signal to wait for.
    void waitForAll() { QTRY_COMPARE(m_field->appliedQuery(), m_field->searchText()); }

private slots:
    void initTestCase() {
        data::LSManager::shared();
        // A and C contain "abc" in different case, B and C lie in quick notes, and E has in its
        // title the word that every body contains. The expected lists in the tests below follow
        // from these five titles.
        const QList<data::Note> notes{stored("A", "my abc list", "F1"),
                                      stored("B", "Shopping", "quick_notes"),
                                      stored("C", "ABC notes", "quick_notes"), stored("D", "Other", "F2"),
                                      stored("E", "body words", "F1")};
        for (const auto& note : notes) {
            bool done = false;
            core::performOnMain([&] {
                data::NotesLSManager::shared().addNote(note, false, [&](const auto&) { done = true; });
            });
            // Each note is stored before the next is added. The callback sets a flag that belongs
            // to this pass of the loop, so the wait has to happen inside it.
            QTRY_VERIFY(done);
        }
    }
    void init() {
        m_library = std::make_unique<app::NoteLibrary>(
            data::FolderLSManager::shared(), data::NotesLSManager::shared(), data::RecentlyDeleted::shared());
        m_state = std::make_unique<app::StateValue>(*m_library);
        // The field is created only after the library has finished loading, so no test starts on a
        // half-filled state.
        QTRY_VERIFY(!m_state->library().isLoading() && m_state->library().noteFetchCompleted());
        m_field = std::make_unique<NoteSearchField>(*m_state, data::LSManager::storePath());
        m_field->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_field.get()));
        m_field->lineEdit()->setFocus();
    }
    // Releases the objects in reverse order of creation, so neither the state nor the library goes
    // away under an object built on it.
    void cleanup() {
        m_field.reset();
        m_state.reset();
        m_library.reset();
    }

    void threshold_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("searches");
        QTest::newRow("one character") << "a" << 0;
        QTest::newRow("two characters") << "ab" << 0;
        QTest::newRow("three characters") << "abc" << 1;
        // Typing "abcd" passes through "abc" and "abcd", and each starts a search of its own,
        // hence two.
        QTest::newRow("four characters") << "abcd" << 2;
        // Four QChar units but only two visible characters, so the threshold has to count
        // characters as the user sees them and not QString::size().
        QTest::newRow("two clusters of four code units")
            << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << 0;
    }
    void threshold() {
        QFETCH(QString, typed);
        QFETCH(int, searches);
        // Surrogate pairs cannot pass through typeText(), so this row sets the whole text in one
        // change.
        if (typed.at(0).isHighSurrogate())
            m_field->lineEdit()->setText(typed);
        else
            typeText(typed);
        // Compared without waiting: the counter has to rise during the key press itself, not when
        // results arrive.
        QCOMPARE(m_field->searchesStarted(), quint64(searches));
        if (searches == 0) {
            // Nothing signals that a search was not started, so a short pause gives a wrongly
            // opened popover time to appear.
            QTest::qWait(50);
            QVERIFY(!m_field->showSearchSheet());
        }
    }

    void matching_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("capitals find lower case in the middle")
            << "ABC" << QStringList{"my abc list", "ABC notes"};
        QTest::newRow("every folder, quick notes too") << "opp" << QStringList{"Shopping"};
        // Every stored body contains this tag and no title does, so a single hit would mean that
        // contents were searched.
        QTest::newRow("content is not searched") << "<p>" << QStringList{};
        // The leading space counts: "my abc list" has one before "abc", while "ABC notes" begins
        // with the word and drops out.
        QTest::newRow("no trimming") << " abc" << QStringList{"my abc list"};
    }
    void matching() {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        m_field->lineEdit()->setText(query);
        waitForAll();
        QCOMPARE(titles(m_field->searchList()), found);
        // The popover opens even when nothing was found; it then shows the no-record message in
        // place of titles.
        QVERIFY(m_field->showSearchSheet());
        QCOMPARE(m_field->emptySearchResultMsg(), found.isEmpty());
        SearchResultsPopover* popover = m_field->popover();
        QVERIFY(popover && popover->isVisible());
        QCOMPARE(popover->showsNoRecord(), found.isEmpty());
        QCOMPARE(popover->titles(), found);
    }

    // Works on a sixth note that exists only during this test and is deleted at its end.
    void everythingSearchesContents() {
        // The scope starts at "Titles"; "Everything" finds words of the body too, title matches
        // first, each with the match in its snippet; back to "Titles" searches titles again.
        data::Note soup{
            QStringLiteral("S"),
            QStringLiteral("Dinner"),
            QStringLiteral("2024-06-01 10:00:00 +0000"),
            QStringLiteral("<p>a <b>Zucchini</b> soup with <span class=\"tomato\">bread</span></p>"),
            QStringLiteral("F1"),
            QString()};
        bool done = false;
        core::performOnMain(
            [&] { data::NotesLSManager::shared().addNote(soup, false, [&](const auto&) { done = true; }); });
        QTRY_VERIFY(done);

        // The word occurs only in the body of the new note, so the search in titles finds nothing
        // at first.
        typeText("zucchini");
        waitForAll();
        QVERIFY(m_field->emptySearchResultMsg());
        SearchResultsPopover* popover = m_field->popover();
        QVERIFY(popover && popover->isVisible());
        QCOMPARE(popover->scope(), SearchResultsPopover::Scope::Titles);
        QTest::mouseClick(popover->scopeButton(SearchResultsPopover::Scope::Everything), Qt::LeftButton);
        QCOMPARE(m_field->scope(), SearchResultsPopover::Scope::Everything);
        // The text has not changed and was already applied before the click, so waitForAll() would
        // return at once. The wait is on the new titles instead.
        QTRY_COMPARE(popover->titles(), QStringList{"Dinner"});
        const data::NoteSearchHit hit = m_field->hits().first();
        // The snippet is the body with its tags removed. In it the match starts at 2, after "a ",
        // and is 8 characters long.
        QCOMPARE(hit.snippet, QStringLiteral("a Zucchini soup with bread"));
        QCOMPARE(hit.snippet.mid(hit.matchStart, hit.matchLength), QStringLiteral("Zucchini"));

        // Words inside tags are not text; one or two characters start nothing.
        m_field->lineEdit()->setText(QStringLiteral("tomato"));
        waitForAll();
        QVERIFY(m_field->emptySearchResultMsg());
        const quint64 started = m_field->searchesStarted();
        m_field->lineEdit()->setText(QStringLiteral("bo"));
        QCOMPARE(m_field->searchesStarted(), started);

        m_field->lineEdit()->setText(QStringLiteral("body"));
        waitForAll();
        QCOMPARE(popover->titles().first(), QStringLiteral("body words")); // the title match first
        // Note E matches by title, and A to D match by their body. E also has the word in its body
        // but is listed once, and the soup note does not contain it.
        QCOMPARE(popover->titles().size(), 5);
        QTest::mouseClick(popover->scopeButton(SearchResultsPopover::Scope::Titles), Qt::LeftButton);
        // Changing the scope searches again for the same text, so the four matches by body
        // disappear without any typing.
        QTRY_COMPARE(popover->titles(), QStringList{"body words"});

        // The last click left the scope at Titles, where "zucchini" finds nothing, so it is set
        // back before the search whose first result is chosen.
        m_field->setScope(SearchResultsPopover::Scope::Everything);
        m_field->lineEdit()->setText(QStringLiteral("zucchini"));
        waitForAll();
        m_field->choose(0);
        QCOMPARE(m_state->currentSelectedNote(), QStringLiteral("S"));
        QCOMPARE(m_state->selectedNotes().title, QStringLiteral("Dinner"));

        // The flag is still true from adding the note and has to be cleared, or the wait below
        // would pass before the deletion is done.
        done = false;
        core::performOnMain([&] {
            data::NotesLSManager::shared().deleteNote(
                soup, [&](const auto&) { done = true; }, false);
        });
        QTRY_VERIFY(done);
    }

    void popoverStates() {
        typeText("zzz");
        waitForAll();
        QVERIFY(m_field->showSearchSheet());
        QVERIFY(m_field->popover()->showsNoRecord());
        m_field->lineEdit()->setText("abc");
        waitForAll();
        QVERIFY(!m_field->popover()->showsNoRecord());
        // One or two characters keep the previous results.
        m_field->lineEdit()->setText("ab");
        // A fixed pause, because "ab" starts no search and its completion cannot be waited for.
        // The two results still listed are those of "abc".
        QTest::qWait(50);
        QCOMPARE(m_field->searchList().size(), 2);
        // Clearing the field empties the list and leaves the popover open, without the message.
        m_field->lineEdit()->clear();
        // Clearing takes effect at once, so these checks need no wait.
        QVERIFY(m_field->searchList().isEmpty());
        QVERIFY(m_field->showSearchSheet());
        QVERIFY(!m_field->emptySearchResultMsg());
        QVERIFY(!m_field->popover()->showsNoRecord());
        QVERIFY(m_field->popover()->titles().isEmpty());
        // Dismissing clears the flag and keeps the text and the results.
        QSignalSpy applied(m_field.get(), &NoteSearchField::resultsApplied);
        m_field->lineEdit()->setText("abc");
        // Waits for the signal because "abc" was already searched in this test: a comparison of
        // query and text could be satisfied by that earlier result.
        QTRY_COMPARE(applied.size(), 1);
        // Hiding the popover directly has to reach the field, whose flag is expected to follow
        // without any event processing.
        m_field->popover()->hide();
        QVERIFY(!m_field->showSearchSheet());
        QCOMPARE(m_field->searchText(), QStringLiteral("abc"));
        QCOMPARE(m_field->searchList().size(), 2);
    }

    // Each text is one character longer than the last and matches nothing, so each starts exactly
    // one search. Waiting for every completion in turn keeps two inversions from cancelling out
    // unseen: the flag reads true, then false, then true.
    void completionsInvertFocusFlag() {
        // Each completion inverts the flag; the popover sets it when it opens.
        QSignalSpy applied(m_field.get(), &NoteSearchField::resultsApplied);
        m_field->lineEdit()->setText("zzzz");
        QTRY_COMPARE(applied.size(), 1);
        QVERIFY(m_field->searchFocused()); // opened the popover
        m_field->lineEdit()->setText("zzzzz");
        QTRY_COMPARE(applied.size(), 2);
        QVERIFY(!m_field->searchFocused()); // inverted, popover already open
        m_field->lineEdit()->setText("zzzzzz");
        QTRY_COMPARE(applied.size(), 3);
        QVERIFY(m_field->searchFocused());
    }

    void laterSearchWins_data() {
        QTest::addColumn<QStringList>("keystrokes");
        QTest::addColumn<QStringList>("found");
        // "abc" and "abc " match both titles, but "abc n" matches only "ABC notes". Results of an
        // earlier search left in place would therefore show up in the final list.
        QTest::newRow("narrowing") << QStringList{"abc", "abc ", "abc n"} << QStringList{"ABC notes"};
        QTest::newRow("widening") << QStringList{"abc n", "abc ", "abc"}
                                  << QStringList{"my abc list", "ABC notes"};
        QTest::newRow("to no match") << QStringList{"abc", "abcx"} << QStringList{};
    }
    void laterSearchWins() {
        QFETCH(QStringList, keystrokes);
        QFETCH(QStringList, found);
        QStringList applied;
        connect(m_field.get(), &NoteSearchField::resultsApplied, this,
                [&] { applied << m_field->appliedQuery(); });
        for (const QString& text : keystrokes)
            m_field->lineEdit()->setText(text); // no event processing in between
        waitForAll();
        // The last query is already applied here. The extra time would let a late completion of an
        // earlier search arrive and spoil the check on applied.last().
        QTest::qWait(50);
        QCOMPARE(applied.last(), keystrokes.last());
        // Whatever was applied came in the order started.
        int last = -1;
        // Earlier searches may be missing from the list, but positions have to rise strictly.
        // "abc" followed by "abc n" gives 0 and 2 and passes; the reverse gives 2 and then 0 and
        // fails.
        for (const QString& query : applied) {
            const int position = keystrokes.indexOf(query);
            QVERIFY(position > last);
            last = position;
        }
        QCOMPARE(titles(m_field->searchList()), found);
    }

    void searcherOrderUnderLoad() {
        // Straight on the searcher: many searches at once, completions only in start order and the
        // last one always delivered.
        data::NoteTitleSearch search(data::LSManager::storePath());
        QList<quint64> delivered;
        quint64 last = 0;
        for (int i = 0; i < 200; ++i) {
            // Alternates two queries so that neighbouring searches differ. The single letter also
            // shows that the three-character threshold belongs to the field: the searcher accepts
            // shorter queries.
            const QString query = i % 2 ? QStringLiteral("abc") : QStringLiteral("o");
            // search() returns the number of the search it started. Each callback records i + 1,
            // which matches that number as long as a new searcher counts from 1, so the final one
            // is 200.
            last = search.search(query, [&delivered, i](const auto& result) {
                QVERIFY(result.isSuccess());
                delivered << quint64(i + 1);
            });
        }
        // Not all 200 need to be delivered, since overtaken searches may be dropped. Only the last
        // is required, and those that do arrive must be in ascending order.
        QTRY_VERIFY(!delivered.isEmpty() && delivered.last() == last);
        QVERIFY(std::is_sorted(delivered.begin(), delivered.end()));
    }

    void choosing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("row");
        QTest::newRow("return on first") << "keys" << 0;
        QTest::newRow("down then return") << "keys" << 1;
        // "abc" has two results, so five presses of Down have to stop at row 1.
        QTest::newRow("down past end stays on last") << "keys" << 5;
        QTest::newRow("click on second") << "click" << 1;
    }
    void choosing() {
        QFETCH(QString, how);
        QFETCH(int, row);
        // Starts from another folder, so the check at the end proves that choosing a note changed
        // the selection.
        m_state->setSelectedFolder(data::FolderModel{"F1", {}, "One", {}});
        typeText("abc");
        waitForAll();
        QVERIFY(m_field->showSearchSheet());
        // The results hold no contents: the chosen note opens with the content it has in the store.
        const QList<data::NoteListItem> results = m_field->searchList();
        // Limits the row to the last result: for row 5 and two results, min(5, 1) gives 1.
        const data::Note expected =
            results.at(std::min(row, int(results.size()) - 1)).withContent("<p>body</p>");
        SearchResultsPopover* popover = m_field->popover();
        if (how == "keys") {
            // With the first result current at the start, row 1 moves to 1, back to 0 and to 1
            // again. Row 0 would end on 1 after the forwarded Down, which is why it alone gets one
            // more Up.
            for (int i = 0; i < row; ++i)
                QTest::keyClick(popover, Qt::Key_Down);
            QTest::keyClick(popover, Qt::Key_Up);               // Up moves back,
            QTest::keyClick(m_field->lineEdit(), Qt::Key_Down); // the field forwards too
            if (row == 0)
                QTest::keyClick(popover, Qt::Key_Up);
            QTest::keyClick(popover, Qt::Key_Return);
        } else {
            QListView* list = popover->listView();
            // visualRect() gives coordinates of the viewport, and item views take their mouse
            // events there, so the click goes to the viewport and not to the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(row, 0)).center());
        }
        QCOMPARE(m_state->selectedNotes(), expected);
        QCOMPARE(m_state->currentSelectedNote(), expected.id);
        // Choosing a result also resets the search: text, results, flag and popover are all
        // expected to be cleared at once, without a wait.
        QVERIFY(m_field->searchText().isEmpty());
        QVERIFY(m_field->searchList().isEmpty());
        QVERIFY(!m_field->showSearchSheet());
        QVERIFY(!popover->isVisible());
        // The note's folder is selected: the one it shows in, Quick Notes (no folder is stored here).
        QCOMPARE(m_state->selectedFolder().id, data::quickNotesFolderId);
        QCOMPARE(m_state->folderSelected().value_or(QString()), data::quickNotesFolderId);
    }

    // The searcher keeps the titles in memory: what is written to the store afterwards, here
    // or by another program, is found (or no longer found) by the next search.
    void searchFollowsTheStore() {
        // Clears the field first, so typing the same query again counts as a new search. The spy
        // is created after that and sees only what the typing causes. The query must have exactly
        // three characters, because a fourth would start a second search.
        const auto searchFor = [this](const QString& query) {
            m_field->lineEdit()->clear();
            QSignalSpy applied(m_field.get(), &NoteSearchField::resultsApplied);
            typeText(query); // one search, at the last character
            // QTRY_COMPARE contains a plain return, which does not compile in a lambda that
            // returns a list, so it gets a lambda of its own without a result.
            [&] { QTRY_COMPARE(applied.count(), 1); }();
            return titles(m_field->searchList());
        };
        // More than a check for an empty start: this search has the searcher read the titles
        // before anything is written, so the later ones show whether it notices changes.
        QCOMPARE(searchFor("qqz"), QStringList{});
        bool done = false;
        core::performOnMain([&] {
            data::NotesLSManager::shared().addNote(stored("Q1", "qqz one", "F1"), false,
                                                   [&](const auto&) { done = true; });
        });
        QTRY_VERIFY(done);
        // The second note goes in by plain SQL, past the note manager, as another program would
        // write it.
        execElsewhere("INSERT INTO NoteListCD (content, createdAt, folderId, id, title)"
                      " VALUES ('<p>x</p>', '2024-05-01 09:30:05 +0000', 'F2', 'Q2', 'QQZ two');");
        // The extra parentheses keep the macro from splitting its arguments at the comma in the
        // braces.
        QCOMPARE(searchFor("qqz"), (QStringList{"qqz one", "QQZ two"}));
        QCOMPARE(searchFor("one"), QStringList{"qqz one"});

        done = false;
        core::performOnMain([&] {
            // The title and folder are left empty: the ID has to be enough to find the stored
            // note.
            data::NotesLSManager::shared().deleteNote(
                stored("Q1", "", ""), [&](const auto&) { done = true; }, false);
        });
        QTRY_VERIFY(done);
        execElsewhere("UPDATE NoteListCD SET title = 'qqz three' WHERE id = 'Q2';");
        QCOMPARE(searchFor("qqz"), QStringList{"qqz three"});
        // Removes the last extra row, so the store is back to its five notes.
        execElsewhere("DELETE FROM NoteListCD WHERE id = 'Q2';");
        QCOMPARE(searchFor("qqz"), QStringList{});
    }

    void typingGoesOnWhilePopoverIsOpen() {
        typeText("abc");
        waitForAll();
        QVERIFY(m_field->popover()->isVisible());
        // The key goes to the popover, not to the line edit, and still has to end up in the
        // field's text.
        QTest::keyClick(m_field->popover(), 'x');
        QCOMPARE(m_field->searchText(), QStringLiteral("abcx"));
        waitForAll();
        QVERIFY(m_field->popover()->showsNoRecord());
        QTest::keyClick(m_field->popover(), Qt::Key_Return); // nothing to choose
        // The state is new for each test, so an empty note here means that Return chose nothing.
        QVERIFY(m_state->selectedNotes().isEmpty());
        QTest::keyClick(m_field->popover(), Qt::Key_Escape);
        QVERIFY(!m_field->showSearchSheet());
    }
};

QTEST_MAIN(NoteSearchTest)
#include "tst_notesearch.moc"

/*
 * Checks full-text search over stored notes, from turning a note's HTML into plain words to ranked
 * hits with snippets and an index that keeps up with the store. Notes go in either through the
 * shared view context or as raw SQL on a separate connection, standing for another process;
 * queries then run asynchronously through a NoteContentSearch on the same store path. Most tests
 * wait for the answer in find() and compare the ids in order, so ranking is tested along with
 * matching. The store is shared by all tests: init() empties the notes and makes a new search
 * object, cleanup() destroys it. Several tests delete rows from the index tables to force a
 * rebuild, and so depend on those table names.
 */
#include "common/profilefixture.h"
#include "common/storeelsewhere.h"
#include "data/lsmanager.h"
#include "data/notebodytext.h"
#include "data/notecontentindex.h"
#include "data/notecontentsearch.h"
#include "data/notelistcd.h"
#include "data/noteslsmanager.h"

#include <QtTest>

using namespace tivra::data;
using tivra::core::Result;

namespace {

// Saves through the program's own context. A failing QVERIFY returns from this helper alone: the
// failure is recorded, but the calling test runs on.
void store(const Note& note) {
    tivra::core::Error error;
    QVERIFY(NoteListCD::fromRecord(note).insert(LSManager::shared().viewContext(), &error));
    QVERIFY(LSManager::shared().viewContext().save(&error));
}

// Makes an SQL string literal by doubling the single quotes inside, so it's becomes 'it''s'. The
// text is copied first because replace() changes the string it is called on.
QString quoted(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

/// Adds a note through a connection of its own, as another process would.
void storeElsewhere(const Note& note) {
    // One arg() call with all five values fills the markers in a single pass. With chained calls,
    // a title or content containing text such as %3 would itself be taken for a marker.
    execElsewhere(
        QStringLiteral(
            "INSERT INTO NoteListCD (id, title, createdAt, folderId, content) VALUES (%1, %2, %3, %4, %5)")
            .arg(quoted(note.id), quoted(note.title), quoted(note.createdDate), quoted(note.folderId),
                 quoted(note.content)));
}

/// The indexed words of the note `id`, read through a connection of its own ("<none>" when the
/// index holds none).
QString indexedWords(const QString& id) {
    sqlite3* db = nullptr;
    // Opened read-only, so looking at the index cannot change it or create a store.
    sqlite3_open_v2(LSManager::storePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT body FROM NoteText WHERE id = ?", -1, &statement, nullptr);
    const QByteArray key = id.toUtf8();
    // The length is in UTF-8 bytes, not characters. SQLITE_TRANSIENT has SQLite take its own copy
    // of the key.
    sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    QString words = QStringLiteral("<none>");
    if (sqlite3_step(statement) == SQLITE_ROW)
        words = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    // The column text belongs to the statement, so it must be copied into the QString before this
    // call. The statement in turn has to be finalized before sqlite3_close(), which refuses to
    // close a connection with open statements.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return words;
}

// Keeps the order of the hits, so comparing with a list of ids checks the ranking too.
QStringList ids(const QList<NoteSearchHit>& hits) {
    QStringList out;
    for (const NoteSearchHit& hit : hits)
        out << hit.id;
    return out;
}

} // namespace

class TestNoteContentSearch : public QObject {
    Q_OBJECT
    ProfileFixture m_profile;
    // Lives from init() to cleanup(), which Qt Test runs around every data row as well as every
    // plain test; no search object is carried from one row to the next.
    std::unique_ptr<NoteContentSearch> m_search;

    /// The hits of a search for `query`, waiting for its completion.
    QList<NoteSearchHit> find(const QString& query) {
        // Empty until the callback has run, which tells "no answer yet" from an answer with no
        // hits.
        std::optional<Result<QList<NoteSearchHit>>> outcome;
        m_search->search(query, [&outcome](const auto& result) { outcome = result; });
        // Waits for completion only (its speed is measured in bench/): a build with sanitizers on a
        // busy machine takes several seconds over the larger stores here.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000); }();
        // A timeout has already been recorded as a failure; returning here avoids reading the
        // empty optional.
        if (!outcome)
            return {};
        // The check macros contain a bare return, which does not compile in a function returning a
        // list, hence the void lambda here and around the wait above. The message tests
        // isSuccess() again because QVERIFY2 may evaluate it on success too, when there is no
        // error to describe.
        [&] {
            QVERIFY2(outcome->isSuccess(),
                     qPrintable(outcome->isSuccess() ? QString() : outcome->error().localizedDescription()));
        }();
        return outcome->isSuccess() ? outcome->value() : QList<NoteSearchHit>();
    }

private slots:
    // Runs before the first init(), whose DELETE goes through another connection and needs the
    // NoteListCD table to exist.
    void initTestCase() { LSManager::shared(); }
    void init() {
        // Names the notes table only. Index tables left by an earlier test are not reset here, so
        // the index has to follow this deletion like any other outside change.
        execElsewhere(QStringLiteral("DELETE FROM NoteListCD;"));
        m_search = std::make_unique<NoteContentSearch>(LSManager::storePath());
    }
    void cleanup() { m_search.reset(); }

    void bodyText_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("inline tags join") << "<p>he<b>ll</b>o</p>"
                                          << "hello";
        // The end of a paragraph and the br after it give one space between them, not two.
        QTest::newRow("blocks separate") << "<p>one</p><p>two</p><br>three"
                                         << "one two three";
        // The space before the image is dropped as well: the expected text has no blank at its
        // end.
        QTest::newRow("attributes dropped")
            << "<a href=\"https://secretlink.example\">link</a> <img src=\"data:image/png;base64,QUJD\">"
            << "link";
        // A > inside a quoted attribute must not end the tag, or the rest of the title would leak
        // into the text.
        QTest::newRow("quoted >") << "<span title=\"a > b\">text</span>"
                                  << "text";
        // Named, hexadecimal and decimal references are all decoded, and the non-breaking space
        // becomes a plain one, so a query typed with an ordinary space can match.
        QTest::newRow("references") << "fish &amp; chips&nbsp;&lt;3 &#x263A; &#8364;"
                                    << "fish & chips <3 \u263A \u20AC";
        // The contents go along with the tags, yet the script still separates its neighbours: "a
        // b", where the comment row below expects "ab".
        QTest::newRow("script and style") << "<style>p{color:red}</style>a<script>var x = 1;</script>b"
                                          << "a b";
        // A < followed by a space does not open a tag; otherwise the rest of the text would be
        // lost.
        QTest::newRow("lone <") << "1 < 2"
                                << "1 < 2";
        QTest::newRow("comment") << "a<!-- hidden words -->b"
                                 << "ab";
    }
    void bodyText() {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(NoteBodyText::fromHtml(html), text);
    }

    void matchesWordsNotTags_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("content only") << "marmalade" << QStringList{"N1"};
        QTest::newRow("ignores case") << "MARMALADE" << QStringList{"N1"};
        // The words sit in a span and a b element; the space between the two elements is what the
        // query's space matches.
        QTest::newRow("across inline tags") << "orange peel" << QStringList{"N1"};
        QTest::newRow("other scripts ignore case") << "ÄPFEL" << QStringList{"N2"};
        QTest::newRow("tag name") << "span" << QStringList{};
        QTest::newRow("attribute value") << "hiddenclass" << QStringList{};
        QTest::newRow("link target") << "example.org" << QStringList{};
        QTest::newRow("title") << "shopping" << QStringList{"N2"};
        QTest::newRow("percent is literal") << "50%" << QStringList{"N2"};
        // N2 contains aXb, which would match if the underscore were treated as the SQL LIKE
        // wildcard for one character.
        QTest::newRow("underscore is literal") << "a_b" << QStringList{};
    }
    void matchesWordsNotTags() {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        store(Note{"N1", "Breakfast", "2024-01-01 08:00:00 +0000",
                   "<p class=\"hiddenclass\">Bitter <span>orange</span> <b>peel</b> marmalade "
                   "<a href=\"https://example.org\">recipe</a></p>",
                   "quick_notes", ""});
        store(Note{"N2", "Shopping", "2024-01-02 08:00:00 +0000",
                   "<ul><li>äpfel, 50% off</li><li>aXb</li></ul>", "F1", ""});
        QCOMPARE(ids(find(query)), found);
    }

    void findsTextAcrossWords_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("whole words") << "trip to lisbon" << QStringList{"N1"};
        QTest::newRow("pieces of words at both ends") << "ip to lis" << QStringList{"N1"};
        // N3 is older than N1 and N2 but leads because its title matches. N2 matches inside "strip
        // tolerance", where the query ends one word and begins the next.
        QTest::newRow("end of a word, start of one") << "rip to" << QStringList{"N3", "N1", "N2"};
        // Spaces in the query count exactly: two spaces do not match the single one in N1 or N3.
        QTest::newRow("other spacing") << "trip  to" << QStringList{};
        QTest::newRow("punctuation between") << "e. next, c" << QStringList{"N5"};
        QTest::newRow("a word in no note") << "trip to porto" << QStringList{"N3"};
        QTest::newRow("a piece in no word") << "trip to xq" << QStringList{};
        QTest::newRow("title words") << "rip To Po" << QStringList{"N3"};
        QTest::newRow("other scripts") << "ÜßE AUS KÖ" << QStringList{"N4"};
        // Case is ignored, but ß is not expanded to ss, so this must miss the "Grüße" of N4 that
        // the row above finds.
        QTest::newRow("no folding to two letters") << "grüsse aus" << QStringList{};
        QTest::newRow("across inline tags") << "llo wor" << QStringList{"N6"};
        // "Lisbon" ends one paragraph and "day" begins the next; the block boundary counts as one
        // space.
        QTest::newRow("across blocks") << "lisbon day" << QStringList{"N1"};
    }
    void findsTextAcrossWords() {
        // Queries of several words, with pieces of words at either end, find exactly the notes
        // whose text contains them.
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        // Dates fall from N1 to N6, so among matches of the same kind the newest-first order is
        // the id order.
        store(Note{"N1", "A", "2024-01-06 08:00:00 +0000", "<p>a day trip to Lisbon</p><p>day two</p>", "F1",
                   ""});
        store(Note{"N2", "B", "2024-01-05 08:00:00 +0000", "<p>strip tolerance</p>", "F1", ""});
        store(Note{"N3", "Trip To Porto", "2024-01-04 08:00:00 +0000", "<p>x</p>", "F1", ""});
        store(Note{"N4", "D", "2024-01-03 08:00:00 +0000", "<p>Grüße aus Köln</p>", "F1", ""});
        store(Note{"N5", "E", "2024-01-02 08:00:00 +0000", "<p>Done. Next, call Ann</p>", "F1", ""});
        store(Note{"N6", "F", "2024-01-01 08:00:00 +0000", "<p>he<b>llo</b> <i>wor</i>ld</p>", "F1", ""});
        QCOMPARE(ids(find(query)), found);
    }

    void anIndexOfAnOlderMakeIsBuiltAnew() {
        // An index built before the word pairs were kept has none: the next search builds the
        // index again rather than miss the notes.
        store(Note{"N1", "A", "2024-01-01 08:00:00 +0000", "<p>a day trip to Lisbon</p>", "F1", ""});
        // This first search brings the index fully up to date, so the next statement takes parts
        // away from a complete one.
        QCOMPARE(ids(find(QStringLiteral("trip to lis"))), QStringList{"N1"});
        // 'delete-all' is an FTS5 command, given by inserting into the column named after the
        // table; it empties that full-text index. NoteText is left alone, so the words are still
        // there while the format record and the pairs are gone.
        execElsewhere(QStringLiteral("DELETE FROM NoteTextFormat; DELETE FROM NoteTextWords;"
                                     " INSERT INTO NoteTextPairs (NoteTextPairs) VALUES ('delete-all');"));
        // The same search object has to notice the change, so the format cannot be checked at
        // construction alone.
        QCOMPARE(ids(find(QStringLiteral("trip to lis"))), QStringList{"N1"});
    }

    void snippetShowsTheMatch() {
        // Forty times five characters is 200 on either side of the match, so a snippet under 200
        // characters has to cut the text at both ends.
        const QString words = QStringLiteral("word ").repeated(40);
        store(Note{"N1", "Long", "2024-01-01 08:00:00 +0000",
                   "<p>" + words + "the <i>Zebra</i> crossing " + words + "</p>", "F1", ""});
        const QList<NoteSearchHit> hits = find(QStringLiteral("zebra"));
        QCOMPARE(hits.size(), 1);
        const NoteSearchHit& hit = hits.first();
        // matchStart counts within the snippet, leading ellipsis included, not within the note.
        // The match keeps the note's spelling, "Zebra", though the query was in lower case.
        QCOMPARE(hit.snippet.mid(hit.matchStart, hit.matchLength), QStringLiteral("Zebra"));
        QVERIFY(hit.snippet.size() < 200);
        QVERIFY(hit.snippet.startsWith(QChar(0x2026)));
        QVERIFY(hit.snippet.contains(QStringLiteral("crossing")));
        QCOMPARE(hit.title, QStringLiteral("Long"));
        QCOMPARE(hit.folderId, QStringLiteral("F1"));
        QCOMPARE(hit.createdDate, QStringLiteral("2024-01-01 08:00:00 +0000"));
    }

    // new-title matches in both title and words but must appear once, and ahead of new-body
    // although that note is newer. "kiwis" shows that part of a word is enough.
    void titleMatchesComeFirstThenNewest() {
        store(Note{"old-body", "A", "2024-01-01 00:00:00 +0000", "<p>kiwi</p>", "F1", ""});
        store(Note{"old-title", "Kiwi jam", "2024-01-02 00:00:00 +0000", "<p>x</p>", "F1", ""});
        store(Note{"new-body", "B", "2024-03-01 00:00:00 +0000", "<p>kiwis</p>", "F1", ""});
        store(Note{"new-title", "kiwi tart", "2024-02-01 00:00:00 +0000", "<p>kiwi</p>", "F1", ""});
        store(Note{"none", "C", "2025-01-01 00:00:00 +0000", "<p>apple</p>", "F1", ""});
        const QList<NoteSearchHit> hits = find(QStringLiteral("kiwi"));
        QCOMPARE(ids(hits), (QStringList{"new-title", "old-title", "new-body", "old-body"}));
        QVERIFY(hits.at(0).titleMatch && hits.at(1).titleMatch && !hits.at(2).titleMatch);
    }

    void manyMatchesKeepTheOrder_data() {
        // Every `titleEvery`th note has the query in its title, every `wordsEvery`th in its
        // words; the other even notes hold all its pieces but not the query, the odd ones nothing.
        // The queries are a word, two words, and pieces of two words.
        QTest::addColumn<int>("notes");
        QTest::addColumn<int>("titleEvery");
        QTest::addColumn<int>("wordsEvery");
        QTest::addColumn<QString>("query");
        // Half of these notes, the even ones, hold the pieces of "plum": sortedCandidates + 200 of
        // them, which is more than sortedCandidates.
        const int many = 2 * NoteContentIndex::sortedCandidates + 400;
        for (const QString query : {"plum", "ripe plum", "e plu"}) {
            QTest::addRow("few notes hold the pieces: %s", qPrintable(query)) << 400 << 3 << 2 << query;
            QTest::addRow("many notes hold the pieces: %s", qPrintable(query)) << many << 3 << 2 << query;
            QTest::addRow("many hold the pieces, few the query: %s", qPrintable(query))
                << many << 1000 << 700 << query;
        }
    }
    void manyMatchesKeepTheOrder() {
        // Title matches come first, newest first, then the other matches, newest first, up to the
        // most a search shows; old and new notes are mixed.
        QFETCH(int, notes);
        QFETCH(int, titleEvery);
        QFETCH(int, wordsEvery);
        QFETCH(QString, query);
        // Scatters the dates over the ids so that insertion order cannot pass for date order. With
        // 400 notes, N1 gets slot 7919 % 400 = 319, and N0 has slot 0, the oldest. Dates are
        // distinct as long as notes shares no factor with the prime 7919. The product is computed
        // in int, which holds up to i = 271,181.
        const auto date = [notes](int i) { return 1'600'000'000 + qint64((i * 7919) % notes) * 20'000; };
        // Creates all notes in one statement. The date expression must stay the same as in date()
        // above, or the expected order no longer fits the store. In "i % 2" the space matters:
        // without it arg() would see the marker %2. The class "plum" is there to be ignored, and
        // "plu lum" has the pieces without the word.
        execElsewhere(
            QStringLiteral(
                "INSERT INTO NoteListCD (id, title, createdAt, folderId, content)"
                " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1)"
                " SELECT 'N' || i, CASE WHEN i % %2 = 0 THEN 'Ripe plum ' || i ELSE 'Note ' || i END,"
                " strftime('%Y-%m-%d %H:%M:%S +0000', 1600000000 + ((i * 7919) % %1) * 20000, 'unixepoch'), "
                "'F1',"
                " CASE WHEN i % %3 = 0 THEN '<p>ripe PLUM ' || i || '</p>'"
                " WHEN i % 2 = 0 THEN '<p class=\"plum\">plu lum</p>' ELSE '<p class=\"plum\">pear</p>' END"
                " FROM n")
                .arg(notes)
                .arg(titleEvery)
                .arg(wordsEvery));
        const auto newestFirst = [&date](int a, int b) { return date(a) > date(b); };
        // The hits expected when the notes in `titled` match in their titles.
        const auto expected = [&](const QList<int>& titled) {
            // Notes that match by their words alone; those in titled are left out so none is
            // listed twice. With 400 notes, a title match every 3 and a word match every 2, that
            // is 200 even notes less 67 multiples of 6, so 133.
            QList<int> worded;
            for (int i = 0; i < notes; ++i) {
                if (i % wordsEvery == 0 && !titled.contains(i))
                    worded << i;
            }
            std::sort(worded.begin(), worded.end(), newestFirst);
            QStringList out;
            // Cut after joining, so title matches use up the limit before any other match gets a
            // place.
            for (const int i : (titled + worded).mid(0, NoteContentIndex::maximumHits))
                out << QStringLiteral("N%1").arg(i);
            return out;
        };
        const auto titleMatches = [](const QList<NoteSearchHit>& hits) {
            return std::count_if(hits.cbegin(), hits.cend(),
                                 [](const NoteSearchHit& hit) { return hit.titleMatch; });
        };

        QList<int> titled;
        for (int i = 0; i < notes; i += titleEvery)
            titled << i;
        // expected() takes this list in the order given and sorts just the word matches, so it has
        // to be newest first already.
        std::sort(titled.begin(), titled.end(), newestFirst);
        const QList<NoteSearchHit> hits = find(query);
        QCOMPARE(ids(hits), expected(titled));
        QCOMPARE(titleMatches(hits), std::min<qsizetype>(titled.size(), NoteContentIndex::maximumHits));
        QVERIFY(std::is_partitioned(hits.cbegin(), hits.cend(),
                                    [](const NoteSearchHit& hit) { return hit.titleMatch; }));

        // Only the newest and the oldest title match: the other matches follow them.
        const int newest = titled.first();
        // Notes that lose their title match still count when their words match, so expected()
        // works out that group afresh. N0 has the oldest date of all: it must come second even
        // when many newer notes match by their words, which a search looking at the newest
        // candidates alone would miss.
        execElsewhere(
            QStringLiteral("UPDATE NoteListCD SET title = 'Note' WHERE id NOT IN ('N0', 'N%1')").arg(newest));
        const QList<NoteSearchHit> mixed = find(query);
        QCOMPARE(ids(mixed), expected({newest, 0}));
        QCOMPARE(titleMatches(mixed), 2);
        QVERIFY(mixed.at(1).titleMatch && !mixed.at(2).titleMatch);
    }

    void followsChangesFromElsewhere() {
        // The index is built on first use from what is stored, then follows every later write,
        // whichever connection makes it.
        store(Note{"N1", "First", "2024-01-01 00:00:00 +0000", "<p>walnut</p>", "F1", ""});
        QCOMPARE(ids(find(QStringLiteral("walnut"))), QStringList{"N1"});

        storeElsewhere(Note{"N2", "Second", "2024-01-02 00:00:00 +0000", "<p>walnut hazelnut</p>", "F1", ""});
        QCOMPARE(ids(find(QStringLiteral("hazelnut"))), QStringList{"N2"});

        execElsewhere(QStringLiteral("UPDATE NoteListCD SET content = '<p>pecan</p>' WHERE id = 'N1'"));
        // N1's former words must be gone, not merely joined by the new ones.
        QCOMPARE(ids(find(QStringLiteral("walnut"))), QStringList{"N2"});
        QCOMPARE(ids(find(QStringLiteral("pecan"))), QStringList{"N1"});

        execElsewhere(QStringLiteral("DELETE FROM NoteListCD WHERE id = 'N2'"));
        // "nut" was part of both words of N2; with that note deleted, the answer is a successful
        // empty list.
        QCOMPARE(ids(find(QStringLiteral("nut"))), QStringList{});
        QCOMPARE(ids(find(QStringLiteral("pecan"))), QStringList{"N1"});
    }

    void catchesUpWhileIdle() {
        // Once built, the index catches up on its own while the program is idle: notes changed
        // by another connection are indexed without a search being run.
        store(Note{"N1", "First", "2024-01-01 00:00:00 +0000", "<p>walnut</p>", "F1", ""});
        // Builds the index first, since idle catching up starts from a built one.
        QCOMPARE(ids(find(QStringLiteral("walnut"))), QStringList{"N1"});
        m_search->catchUpWhenIdle(20, NotesLSManager::shared());

        execElsewhere(QStringLiteral("UPDATE NoteListCD SET content = '<p>pecan</p>' WHERE id = 'N1'"));
        // Reads the index table directly: a search would bring the index up to date itself and
        // hide whether the idle work had done so.
        QTRY_COMPARE(indexedWords(QStringLiteral("N1")), QStringLiteral("pecan"));
        storeElsewhere(Note{"N2", "Second", "2024-01-02 00:00:00 +0000", "<p>hazel<b>nut</b></p>", "F1", ""});
        QTRY_COMPARE(indexedWords(QStringLiteral("N2")), QStringLiteral("hazelnut"));
        execElsewhere(QStringLiteral("DELETE FROM NoteListCD WHERE id = 'N1'"));
        QTRY_COMPARE(indexedWords(QStringLiteral("N1")), QStringLiteral("<none>"));
        // Searches still run and see the same index.
        QCOMPARE(ids(find(QStringLiteral("nut"))), QStringList{"N2"});
    }

    void buildsForAnExistingStoreWithProgress() {
        // A store that has notes but no index yet: the first search builds it and says how far
        // it got.
        for (int i = 0; i < 450; ++i)
            storeElsewhere(
                Note{QStringLiteral("N%1").arg(i), QStringLiteral("Note %1").arg(i),
                     QStringLiteral("2024-01-01 00:00:%1 +0000").arg(i % 60, 2, 10, QLatin1Char('0')),
                     i == 321 ? QStringLiteral("<p>needle</p>") : QStringLiteral("<p>hay</p>"), "F1", ""});
        // Takes away the build record and the indexed words but keeps the notes, so the next
        // search has all 450 to index.
        execElsewhere(QStringLiteral("DELETE FROM NoteTextBuild; DELETE FROM NoteText;"));
        QList<std::pair<qint64, qint64>> steps;
        std::optional<Result<QList<NoteSearchHit>>> outcome;
        // Called directly because find() passes no progress callback.
        m_search->search(
            QStringLiteral("needle"), [&outcome](const auto& result) { outcome = result; },
            [&steps](qint64 done, qint64 total) {
                steps.append({done, total});
            });
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(outcome->isSuccess());
        QCOMPARE(ids(outcome->value()), QStringList{"N321"});
        // The start and the end account for two reports, so a third shows that progress was also
        // told on the way.
        QVERIFY(steps.size() >= 3);
        // The extra parentheses keep the macro from splitting its arguments at the commas in the
        // pair.
        QCOMPARE(steps.first(), (std::pair<qint64, qint64>{0, 450}));
        QCOMPARE(steps.last(), (std::pair<qint64, qint64>{450, 450}));
    }

    void largeNotesAreIndexedInSteps() {
        // More text than one step indexes: every note is still found, when catching up and when
        // building anew.
        const QString filler =
            QStringLiteral("<p>%1</p>").arg(QStringLiteral("lorem ipsum ").repeated(150'000));
        // Each note has 12 × 150,000 = 1.8 million characters of filler, with the word sought at
        // the very end, so a note indexed in part would not be found.
        for (int i = 0; i < 3; ++i)
            store(Note{QStringLiteral("N%1").arg(i), QStringLiteral("Big %1").arg(i),
                       "2024-01-01 00:00:00 +0000", filler + QStringLiteral("<p>quince</p>"), "F1", ""});
        QCOMPARE(find(QStringLiteral("quince")).size(), 3);
        // NoteText keeps its rows this time, so the rebuild runs over existing entries and must
        // still give three hits, without duplicates.
        execElsewhere(QStringLiteral("DELETE FROM NoteTextBuild;"));
        QCOMPARE(find(QStringLiteral("quince")).size(), 3);
    }

    void laterSearchesWin() {
        store(Note{"N1", "Plum", "2024-01-01 00:00:00 +0000", "<p>plum cake</p>", "F1", ""});
        QList<quint64> delivered;
        quint64 last = 0;
        // Starts 100 searches without waiting for one, so they overtake each other; earlier ones
        // may go unanswered.
        for (int i = 0; i < 100; ++i) {
            last = m_search->search(i % 2 ? QStringLiteral("plum") : QStringLiteral("cake"),
                                    [&delivered, i](const auto& result) {
                                        QVERIFY(result.isSuccess());
                                        // Compared below with the number search() returned, which
                                        // relies on a new search object counting its calls from 1.
                                        delivered << quint64(i + 1);
                                    });
        }
        QTRY_VERIFY(!delivered.isEmpty() && delivered.last() == last);
        // An answer must not arrive after that of a later search, or old hits would replace newer
        // ones.
        QVERIFY(std::is_sorted(delivered.begin(), delivered.end()));
    }
};

// Provides main() with an event loop but no GUI, which the waiting macros need to let callbacks
// run. The moc include after it is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestNoteContentSearch)
#include "tst_notecontentsearch.moc"

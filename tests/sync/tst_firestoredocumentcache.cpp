// The Firestore client's cache of documents seen from the server: what an offline read is
// answered from, also in a later run over the same file.
#include "sync/firestore/documentcache.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tivra::sync::firestore;

namespace {

using Filters = QList<QPair<QString, QVariant>>;
// Documents are kept per database name; otherDatabaseIsKeptApart() uses a different one over the
// same file.
const QString database = QStringLiteral("projects/demo-tivra-note/databases/(default)");
const QString longText = QString(400, QLatin1Char('x'));

// The fields the queries below filter on; content is an empty string unless given.
DocumentData note(const QString& id, const QString& userId, const QString& content = QString()) {
    return {
        {QStringLiteral("id"), id}, {QStringLiteral("userId"), userId}, {QStringLiteral("content"), content}};
}

// Turns the cache's callback into a return value by running the event loop until it answers. Paths
// are sorted so that rows need not depend on the order of the results. After 10 seconds without an
// answer it warns and returns an empty list.
QStringList find(DocumentCache& cache, const QueryDescription& query) {
    bool done = false;
    QStringList paths;
    cache.find(query, [&](const QList<DocumentSnapshot>& documents) {
        for (const DocumentSnapshot& document : documents)
            paths << document.path();
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("the cache did not answer");
    paths.sort();
    return paths;
}

} // namespace

// Remembers documents in one DocumentCache and queries them from the same or a second one over the
// same file, to tell what is held in memory from what has reached the disk. Destroying a cache
// ends a "run", and the scopes and reset() calls in the tests are there for that. Each test works
// in a temporary directory of its own.
class TestFirestoreDocumentCache : public QObject {
    Q_OBJECT

private slots:
    void init();

    void findsWhatAnEarlierRunSaw_data();
    void findsWhatAnEarlierRunSaw();
    void laterVersionsReplaceAndRemovalsForget();
    void otherDatabaseIsKeptApart();
    void unopenableFileFallsBackToMemory();
    void closedCacheStoresNothingMore();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString file() const { return m_dir->filePath(DocumentCache::fileName); }
};

void TestFirestoreDocumentCache::init() {
    // Replacing the pointer also deletes the previous test's directory with its cache file, so
    // nothing carries over between rows.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFirestoreDocumentCache::findsWhatAnEarlierRunSaw_data() {
    QTest::addColumn<QString>("collection");
    QTest::addColumn<Filters>("equalities");
    QTest::addColumn<QStringList>("expected");
    const QString id = QStringLiteral("id");
    const QString user = QStringLiteral("userId");
    const QString content = QStringLiteral("content");

    // d1 and d3 share the id n1 and differ in the user, so both conditions have to be applied to
    // get one result.
    QTest::newRow("one note by id and user")
        << "Notes" << Filters{{id, QStringLiteral("n1")}, {user, QStringLiteral("alice")}}
        << QStringList{QStringLiteral("Notes/d1")};
    QTest::newRow("same id, other user")
        << "Notes" << Filters{{id, QStringLiteral("n1")}, {user, QStringLiteral("bob")}}
        << QStringList{QStringLiteral("Notes/d3")};
    QTest::newRow("unknown user") << "Notes"
                                  << Filters{{id, QStringLiteral("n1")}, {user, QStringLiteral("carol")}}
                                  << QStringList{};
    QTest::newRow("a user's notes") << "Notes" << Filters{{user, QStringLiteral("alice")}}
                                    << QStringList{QStringLiteral("Notes/d1"), QStringLiteral("Notes/d2")};
    // The folder with the same id lives in another collection.
    QTest::newRow("folders only") << "Folders" << Filters{{id, QStringLiteral("n1")}}
                                  << QStringList{QStringLiteral("Folders/f1")};
    // A collection whose name starts like another one's.
    QTest::newRow("no prefix match") << "Note" << Filters{} << QStringList{};
    QTest::newRow("whole collection")
        << "Notes" << Filters{}
        << QStringList{QStringLiteral("Notes/d1"), QStringLiteral("Notes/d2"), QStringLiteral("Notes/d3")};
    QTest::newRow("long value, not indexed")
        << "Notes" << Filters{{content, longText}} << QStringList{QStringLiteral("Notes/d2")};
    // d2 has the long content but the id n2, and d1 has the id n1 but short content. Nothing fits
    // both, so neither condition may be skipped.
    QTest::newRow("long value and id")
        << "Notes" << Filters{{content, longText}, {id, QStringLiteral("n1")}} << QStringList{};
    QTest::newRow("number is not text") << "Notes" << Filters{{id, 1}} << QStringList{};
}

void TestFirestoreDocumentCache::findsWhatAnEarlierRunSaw() {
    QFETCH(QString, collection);
    QFETCH(Filters, equalities);
    QFETCH(QStringList, expected);
    {
        // Nothing here flushes or waits: leaving the scope destroys the cache, and that alone must
        // bring all four documents to disk.
        auto earlier = std::make_shared<DocumentCache>(file(), database);
        earlier->remember(QStringLiteral("Notes/d1"),
                          note(QStringLiteral("n1"), QStringLiteral("alice"), QStringLiteral("short")));
        earlier->remember(QStringLiteral("Notes/d2"),
                          note(QStringLiteral("n2"), QStringLiteral("alice"), longText));
        earlier->remember(QStringLiteral("Notes/d3"), note(QStringLiteral("n1"), QStringLiteral("bob")));
        earlier->remember(QStringLiteral("Folders/f1"), note(QStringLiteral("n1"), QStringLiteral("alice")));
    }
    auto later = std::make_shared<DocumentCache>(file(), database);
    QCOMPARE(find(*later, {collection, equalities}), expected);
}

void TestFirestoreDocumentCache::laterVersionsReplaceAndRemovalsForget() {
    auto cache = std::make_shared<DocumentCache>(file(), database);
    // Both queries filter on a field that changes, so they show whether a stale index entry
    // outlives the version it came from.
    const QueryDescription byOldId{QStringLiteral("Notes"), {{QStringLiteral("id"), QStringLiteral("old")}}};
    const QueryDescription byNewId{QStringLiteral("Notes"), {{QStringLiteral("id"), QStringLiteral("new")}}};
    cache->remember(QStringLiteral("Notes/a"), note(QStringLiteral("old"), QStringLiteral("alice")));
    cache->remember(QStringLiteral("Notes/b"), note(QStringLiteral("gone"), QStringLiteral("alice")));
    QCOMPARE(find(*cache, byOldId), QStringList{QStringLiteral("Notes/a")});

    cache->remember(QStringLiteral("Notes/a"), note(QStringLiteral("new"), QStringLiteral("alice")));
    // No data means that the document is gone from the server, and the cache forgets it.
    cache->remember(QStringLiteral("Notes/b"), std::nullopt);
    QCOMPARE(find(*cache, byOldId), QStringList{});
    QCOMPARE(find(*cache, byNewId), QStringList{QStringLiteral("Notes/a")});

    // The data comes back whole, and the state holds in the next run.
    cache.reset();
    DocumentCache reopened(file(), database);
    bool done = false;
    // Calls the cache directly because the helper returns only paths, and here the data is
    // compared too. A single result also shows that the removed Notes/b did not come back.
    reopened.find({QStringLiteral("Notes"), {}}, [&](const QList<DocumentSnapshot>& documents) {
        // On a mismatch this returns from the callback only; done then stays false and the wait
        // below gives up.
        QCOMPARE(documents.size(), 1);
        QCOMPARE(documents.first().data(), note(QStringLiteral("new"), QStringLiteral("alice")));
        done = true;
    });
    QTRY_VERIFY(done);
}

void TestFirestoreDocumentCache::otherDatabaseIsKeptApart() {
    {
        // Same file and same document path, so only the database name separates the two.
        auto project =
            std::make_shared<DocumentCache>(file(), QStringLiteral("projects/other/databases/(default)"));
        project->remember(QStringLiteral("Notes/a"), note(QStringLiteral("n1"), QStringLiteral("alice")));
    }
    auto cache = std::make_shared<DocumentCache>(file(), database);
    QCOMPARE(find(*cache, {QStringLiteral("Notes"), {}}), QStringList{});
}

void TestFirestoreDocumentCache::unopenableFileFallsBackToMemory() {
    // A directory where the file should be.
    QVERIFY(QDir(m_dir->path()).mkdir(DocumentCache::fileName));
    // SQLite cannot open a directory as a database, yet remembering and finding must still work
    // for this run.
    auto cache = std::make_shared<DocumentCache>(file(), database);
    cache->remember(QStringLiteral("Notes/a"), note(QStringLiteral("n1"), QStringLiteral("alice")));
    QCOMPARE(find(*cache, {QStringLiteral("Notes"), {{QStringLiteral("id"), QStringLiteral("n1")}}}),
             QStringList{QStringLiteral("Notes/a")});
}

void TestFirestoreDocumentCache::closedCacheStoresNothingMore() {
    const QueryDescription all{QStringLiteral("Notes"), {}};
    auto cache = std::make_shared<DocumentCache>(file(), database);
    cache->remember(QStringLiteral("Notes/a"), note(QStringLiteral("n1"), QStringLiteral("alice")));
    // Waiting for the answer matters: Notes/a is expected on disk after the close, while Notes/b,
    // remembered without such a wait, is not.
    QCOMPARE(find(*cache, all), QStringList{QStringLiteral("Notes/a")});

    // Remembered but not stored yet when the cache is closed: dropped, also at the end.
    cache->remember(QStringLiteral("Notes/b"), note(QStringLiteral("n2"), QStringLiteral("alice")));
    cache->close(std::chrono::seconds(5));
    cache->remember(QStringLiteral("Notes/c"), note(QStringLiteral("n3"), QStringLiteral("alice")));
    // Even an explicit store must leave the file alone after close().
    cache->storeNow(std::chrono::seconds(5));
    // A closed cache answers with nothing, not even from what it held in memory.
    QCOMPARE(find(*cache, all), QStringList{});
    // Destruction normally stores what is waiting, as findsWhatAnEarlierRunSaw() relies on; after
    // close() it must not.
    cache.reset();
    {
        DocumentCache reopened(file(), database);
        QCOMPARE(find(reopened, all), QStringList{QStringLiteral("Notes/a")});
    }

    // Once closed, its files can be deleted for good.
    cache = std::make_shared<DocumentCache>(file(), database);
    QCOMPARE(find(*cache, all), QStringList{QStringLiteral("Notes/a")});
    cache->close(std::chrono::seconds(5));
    // The empty suffix is the database itself, the others are SQLite's write-ahead log and its
    // shared memory file.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(file() + QLatin1String(suffix));
    cache->remember(QStringLiteral("Notes/d"), note(QStringLiteral("n4"), QStringLiteral("alice")));
    cache->storeNow(std::chrono::seconds(5));
    cache.reset();
    // Checked only after the cache is destroyed, so that a late write by remember(), storeNow() or
    // the destructor would show as a file made anew.
    QVERIFY(!QFile::exists(file()));
    QVERIFY(!QFile::exists(file() + QStringLiteral("-wal")));
}

QTEST_GUILESS_MAIN(TestFirestoreDocumentCache)
#include "tst_firestoredocumentcache.moc"

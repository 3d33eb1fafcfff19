// The client's own files (pending writes, document cache) when they are damaged: kept aside with
// their -wal and -shm, never replaced, and made anew, so the client keeps its queue on disk.
#include "common/profilefixture.h"
#include "sync/firestore/clientfile.h"
#include "sync/firestore/pendingwritestore.h"

#include <QDir>
#include <QtTest>

#include <sqlite3.h>

using namespace tivra::sync::firestore;

// Plants a damaged file at the path the client is about to open, opens it the way the client does,
// then checks the profile directory for the untouched original and the log for a line naming it.
// Qt Test runs the test once for each row of the _data slot.
class TestFirestoreClientFile : public QObject {
    Q_OBJECT
private slots:
    void damagedFileIsKeptAsideAndMadeAnew_data();
    void damagedFileIsKeptAsideAndMadeAnew();
};

void TestFirestoreClientFile::damagedFileIsKeptAsideAndMadeAnew_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("withWal");
    // 22 bytes repeated 300 times give 6600 bytes without an SQLite header anywhere, so the file
    // is not recognised as a database.
    const QByteArray random = QByteArray("not a database at all ").repeated(300);
    QByteArray headerOnly("SQLite format 3");
    // The NUL belongs to SQLite's 16-byte signature, but constructing from a literal stops before
    // it, so it is appended by hand.
    headerOnly += '\0';
    // 16 signature bytes, 16 from the hex string and 4064 zeros make exactly 4096 bytes.
    headerOnly += QByteArray::fromHex("1000010100402020000000ff000000ff") + QByteArray(4096 - 32, '\0');
    QTest::newRow("pending writes, random") << "cloud_pending.sqlite" << random << false;
    QTest::newRow("pending writes, random with -wal") << "cloud_pending.sqlite" << random << true;
    QTest::newRow("document cache, pages missing") << "cloud_documents.sqlite" << headerOnly << false;
}

void TestFirestoreClientFile::damagedFileIsKeptAsideAndMadeAnew() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, withWal);
    ProfileFixture profile;
    const QString path = profile.file(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (withWal) {
        QFile wal(path + "-wal");
        QVERIFY(wal.open(QIODevice::WriteOnly));
        wal.write("wal bytes");
    }

    if (name == QLatin1String("cloud_pending.sqlite")) {
        PendingWriteStore store;
        const auto opened = store.open(path, "projects/p/databases/(default)", "owner");
        QVERIFY2(opened.isSuccess(), qPrintable(opened.isSuccess() ? QString() : opened.error().description));
    } else {
        const auto opened = ClientFile::open(path, "CREATE TABLE IF NOT EXISTS t (x);", "Firestore");
        QVERIFY2(opened.isSuccess(), qPrintable(opened.isSuccess() ? QString() : opened.error().description));
        sqlite3* db = opened.value();
        // Succeeds only if the schema statement has run on the new file, since the planted one
        // held no table t.
        QCOMPARE(sqlite3_exec(db, "INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // The pattern also matches a kept -wal or -shm. QDir sorts by name, so the shorter name, the
    // database itself, comes first.
    const QStringList kept = QDir(profile.path()).entryList({name + ".damaged-*"}, QDir::Files);
    // The file, and its -wal when it had one (SQLite may have made a -shm while opening it).
    QVERIFY2(kept.size() >= (withWal ? 2 : 1), qPrintable(kept.join(", ")));
    QFile keptFile(profile.file(kept.first()));
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), bytes);
    if (withWal) {
        QFile keptWal(profile.file(kept.first() + "-wal"));
        QVERIFY(keptWal.open(QIODevice::ReadOnly));
        QCOMPARE(keptWal.readAll(), QByteArray("wal bytes"));
    }
    QFile log(profile.file("tivra-note.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("kept as " + profile.file(kept.first()).toUtf8()));
}

QTEST_GUILESS_MAIN(TestFirestoreClientFile)
#include "tst_firestoreclientfile.moc"

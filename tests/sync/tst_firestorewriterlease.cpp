// The lease that keeps one process's queued cloud writes from being sent by another process of
// the same profile.
#include "sync/firestore/writerlease.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tivra::sync::firestore;

// Checks the lease that marks one running writer of a pending-changes store. Each test gets a
// fresh directory and builds leases on the same store path, so several leases in one process stand
// for several processes. A lease creates its lock file beside the store, named after the writer,
// and isAbandoned() tells whether a given writer's name is still held. The directory listing shows
// what construction, asking and destruction leave on disk.
class TestFirestoreWriterLease : public QObject {
    Q_OBJECT

private slots:
    void init();
    void leaseIsHeldWhileItsWriterRuns();
    void namesNotMadeHereAreAbandonedAndTouchNoFile_data();
    void namesNotMadeHereAreAbandonedAndTouchNoFile();
    void leaseOfACrashedWriterIsFreeAndCleared();

private:
    QString store() const { return m_dir->filePath(QStringLiteral("cloud_pending.sqlite")); }
    // A new QDir per call reads the directory again instead of answering from a cached listing.
    QStringList files() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before every test function and data row; assigning a new directory deletes
// the former one.
void TestFirestoreWriterLease::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFirestoreWriterLease::leaseIsHeldWhileItsWriterRuns() {
    WriterLease mine(store());
    QVERIFY(!mine.isAbandoned(mine.name()));
    auto other = std::make_unique<WriterLease>(store());
    const QString otherName = other->name();
    QVERIFY(otherName != mine.name());
    QVERIFY(!mine.isAbandoned(otherName));
    QVERIFY(!other->isAbandoned(mine.name()));
    // Two leases give two lock files; the store file itself is not created by taking a lease.
    QCOMPARE(files().size(), 2);

    other.reset();
    QVERIFY(mine.isAbandoned(otherName));
    // Asking leaves nothing behind.
    QCOMPARE(files(), QStringList{QStringLiteral("cloud_pending.sqlite.writer-%1.lock").arg(mine.name())});
}

void TestFirestoreWriterLease::namesNotMadeHereAreAbandonedAndTouchNoFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("rows from before writer names") << QString();
    QTest::newRow("a path") << QStringLiteral("../../escape");
    QTest::newRow("upper case") << QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    QTest::newRow("too short") << QStringLiteral("0123456789abcdef0123456789abcde");
    QTest::newRow("braces") << QStringLiteral("{0123456789abcdef0123456789abcdef}");
}

void TestFirestoreWriterLease::namesNotMadeHereAreAbandonedAndTouchNoFile() {
    QFETCH(QString, name);
    QTemporaryDir outside;
    WriterLease mine(store());
    const QStringList before = files();
    QVERIFY(mine.isAbandoned(name));
    QCOMPARE(files(), before);
    QVERIFY(QDir(outside.path()).isEmpty());
}

void TestFirestoreWriterLease::leaseOfACrashedWriterIsFreeAndCleared() {
    // What a writer that died leaves: its lock file naming a process that no longer runs.
    const QString name = QStringLiteral("00112233445566778899aabbccddeeff");
    const QString leftover = m_dir->filePath(QStringLiteral("cloud_pending.sqlite.writer-%1.lock").arg(name));
    QFile file(leftover);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The process id is the largest int, 2147483647; application and host name are this process's
    // own.
    file.write(QByteArray::number(std::numeric_limits<int>::max()) + "\n" +
               QCoreApplication::applicationName().toUtf8() + "\n" + QSysInfo::machineHostName().toUtf8() +
               "\n");
    file.close();

    // Taking a lease on the same store clears the leftover, so the file must be complete and
    // closed before this.
    WriterLease next(store());
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(next.isAbandoned(name));
}

QTEST_GUILESS_MAIN(TestFirestoreWriterLease)
#include "tst_firestorewriterlease.moc"

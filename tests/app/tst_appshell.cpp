/*
 * Checks how the program starts and what survives when a start or a save goes wrong: the main
 * menu, the desktop identity, the stores, the relaunch, the profile lock and damaged files. What
 * can run inside the test process does; relaunching, opening a damaged store and dying during a
 * save happen in the separate program TIVRA_PROBE, whose first argument picks the mode. The test
 * then judges the probe by its exit code, its output and the files it leaves. Tests that prepare
 * or damage files use a temporary folder of their own, handed to the probe as TIVRA_NOTE_HOME
 * where it opens the store.
 */
#include "app/appdelegate.h"
#include "app/desktopidentity.h"
#include "app/tivranotesmacapp.h"
#include "common/profilefixture.h"
#include "core/damagedfile.h"
#include "core/profilelock.h"

#include <QMenuBar>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <sqlite3.h>

using namespace tivra::app;

class TestAppShell : public QObject {
    Q_OBJECT
private slots:
    void delegateTrimsMainMenu_data();
    void delegateTrimsMainMenu();
    void delegateWithoutMenuDoesNothing();
    void desktopIdentityNamesTheApplication();
    void initialisationOpensTemplateStore();
    void relaunchStartsSecondProcess();
    void profileLockIsOneHolderAtATime();
    void damagedStoreIsKeptAside_data();
    void damagedStoreIsKeptAside();
    void keptNamesNeverReplaceEachOther();
    void killDuringSaveLeavesWholeBatches();

private:
    // One profile for the whole run, with no reset between tests. The test functions run in the
    // order declared above, so what one leaves in it is there for the next.
    ProfileFixture m_profile;
};

void TestAppShell::delegateTrimsMainMenu_data() {
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("standard menus") << QStringList{"Tivra Note", "File", "Edit", "View", "Window", "Help"}
                                    << QStringList{"Tivra Note", "Edit"};
    QTest::newRow("no Help") << QStringList{"Tivra Note", "File", "Edit", "View", "Window"}
                             << QStringList{"Tivra Note", "Edit"};
    QTest::newRow("none of them") << QStringList{"Tivra Note", "Edit"} << QStringList{"Tivra Note", "Edit"};
    // "Files" and "help" stay because only an exact, case-sensitive title is removed; "View" goes.
    QTest::newRow("exact titles only")
        << QStringList{"Files", "help", "View"} << QStringList{"Files", "help"};
}

// Compares the titles left in the bar as a list, so their order has to be kept as well.
void TestAppShell::delegateTrimsMainMenu() {
    QFETCH(QStringList, menus);
    QFETCH(QStringList, left);
    QMenuBar bar;
    for (const QString& title : menus)
        bar.addMenu(title);
    AppDelegate().applicationDidFinishLaunching(&bar);
    QStringList titles;
    for (QAction* action : bar.actions())
        titles << action->text();
    QCOMPARE(titles, left);
}

void TestAppShell::delegateWithoutMenuDoesNothing() {
    // There is nothing to compare: the test passes when the null menu bar does not crash the call.
    AppDelegate().applicationDidFinishLaunching(nullptr);
}

void TestAppShell::desktopIdentityNamesTheApplication() {
    // The package names the desktop entry, the icon and the metainfo after this id: the window has
    // to carry it, or the launcher shows it as an unknown program without an icon.
    QCOMPARE(DesktopIdentity::applicationId(), QStringLiteral("com.tivranote.TivraNote"));
    DesktopIdentity::apply();
    QCOMPARE(QGuiApplication::desktopFileName(), DesktopIdentity::applicationId());
    // With no theme holding the icon (nothing installed), the logo built into the program.
    QVERIFY(!QGuiApplication::windowIcon().isNull());
    // An icon made from a file name counts as not null even when the image cannot be loaded, so a
    // pixmap is asked for too.
    QVERIFY(!QGuiApplication::windowIcon().pixmap(QSize(48, 48)).isNull());
}

void TestAppShell::initialisationOpensTemplateStore() {
    // Holds only while no earlier test function has opened the template store in the shared
    // profile. A new test that does so belongs after this one.
    QVERIFY(!QFileInfo::exists(m_profile.file("Tivra_Notes_mac.sqlite")));
    Tivra_Notes_macApp app;
    QVERIFY(QFileInfo::exists(m_profile.file("Tivra_Notes_mac.sqlite")));
}

// The probe tells its instances apart by the file: the first finds it empty, adds its pid and
// relaunches; the second finds a line there, adds its own and exits. The second line also shows
// that the arguments were passed on, since a probe without a mode writes nothing.
void TestAppShell::relaunchStartsSecondProcess() {
    const QString pids = m_profile.file("pids");
    QProcess first;
    first.start(TIVRA_PROBE, {"relaunch", pids});
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);

    // Gives an empty list while the file cannot be opened, so the polling below simply tries
    // again.
    auto lines = [&] {
        QFile file(pids);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    };
    // waitForFinished above covers only the first process. The relaunched one is not this
    // QProcess's child, so the file is watched for up to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 2, 10000);
    QVERIFY(lines().at(0) != lines().at(1));
}

void TestAppShell::profileLockIsOneHolderAtATime() {
    QTemporaryDir home;
    const QString path = home.filePath(QString::fromLatin1(tivra::core::ProfileLock::fileName));
    {
        // A lock left by a process that has ended (a crash) is taken over.
        QProcess ended;
        // "true" ends at once, which yields a pid that was real and now belongs to an ended
        // process.
        ended.start("true");
        QVERIFY(ended.waitForStarted());
        // Read before the process is waited for, because QProcess reports 0 once it has finished.
        const qint64 endedPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Pid, program and host, one per line. The host has to be this machine, as a pid means
        // nothing on another.
        file.write(QByteArray::number(endedPid) + "\ntivra-note\n" + QSysInfo::machineHostName().toUtf8() +
                   "\n");
    }
    tivra::core::ProfileLock first(path);
    // A wait of 0 ms leaves no time for retries: the leftover lock has to be taken over straight
    // away.
    QVERIFY(first.take(std::chrono::milliseconds(0)));
    QVERIFY(first.isHeld());
    // In Qt's permission flags the last two hex digits stand for group and others, so 0x0077 picks
    // all their rights. None may be set: the lock file is for its owner only.
    QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());

    // A second holder is refused, and told who holds it, until the first lets go.
    tivra::core::ProfileLock second(path);
    QVERIFY(!second.take(std::chrono::milliseconds(200)));
    QVERIFY(second.isInUse());
    // Both locks live in this process, so the holder reported is the test's own pid.
    QCOMPARE(second.holder(), QCoreApplication::applicationPid());
    first.release();
    QVERIFY(!QFileInfo::exists(path));
    // The same object that was refused can try again once the file is gone.
    QVERIFY(second.take(std::chrono::milliseconds(0)));

    // Where no lock file can be made, the lock is not said to be in use.
    tivra::core::ProfileLock nowhere(home.filePath("missing/folder/lock"));
    QVERIFY(!nowhere.take(std::chrono::milliseconds(0)));
    // isInUse() separates the two kinds of refusal: another holder, as above, or a lock file that
    // could not be created, as here.
    QVERIFY(!nowhere.isInUse());
}

void TestAppShell::damagedStoreIsKeptAside_data() {
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<bool>("withCompanions");
    QTest::newRow("random bytes") << QByteArray("random") << false;
    QTest::newRow("random bytes with -wal and -shm") << QByteArray("random") << true;
    QTest::newRow("truncated store") << QByteArray("truncated") << false;
    QTest::newRow("header overwritten") << QByteArray("header") << false;
    QTest::newRow("template store damaged too") << QByteArray("template") << false;
}

// Puts a damaged store in a fresh home, remembers its bytes, lets the probe open it, then looks
// for the same bytes under the kept name and for a working new store in the old place.
void TestAppShell::damagedStoreIsKeptAside() {
    QFETCH(QByteArray, damage);
    QFETCH(bool, withCompanions);
    QTemporaryDir home;
    const QString store = home.filePath("tivra_notes_cd.sqlite");
    if (damage == "random") {
        QFile file(store);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Writes only decimal digits, at most 64 × 8 × 20 = 10,240 bytes, so the file can never
        // begin with SQLite's header text.
        for (int i = 0; i < 64; ++i)
            file.write(QByteArray::number(QRandomGenerator::global()->generate64()).repeated(8));
    } else {
        // A real store with notes in it, then damaged.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(store), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(
                     db,
                     "PRAGMA journal_mode=WAL; CREATE TABLE NoteListCD (content TEXT, createdAt TEXT, "
                     "folderId TEXT,"
                     " id TEXT, title TEXT); CREATE TABLE FolderListCD (createdAt TEXT, id TEXT, name TEXT);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                     " INSERT INTO NoteListCD (id, content) SELECT i, printf('%.2000c', 'x') FROM n;",
                     nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Closing the last connection moves the write-ahead log into the main file. The damage
        // below therefore hits a file that holds all 300 notes, about 600,000 characters.
        sqlite3_close(db);
        QFile file(store);
        if (damage == "truncated") {
            // The header stays intact and the second half of the pages is missing, so the file
            // still looks like a store at first sight.
            QVERIFY(file.resize(file.size() / 2));
        } else if (damage == "header") {
            // ReadWrite keeps the rest of the file; WriteOnly would empty it. SQLite's header is
            // 100 bytes long, so the write below replaces just that.
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(100, '\xA5'));
        } else {
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(100, '\0'));
            // Only this row plants a template store, filled with bytes that are no database; the
            // last check of the test counts on that.
            QFile templateStore(home.filePath("Tivra_Notes_mac.sqlite"));
            QVERIFY(templateStore.open(QIODevice::WriteOnly));
            templateStore.write(QByteArray(5000, 'y'));
        }
    }
    // The bytes of each file that exists before the probe runs, by suffix. A missing companion
    // gets no entry and is not looked for later.
    QMap<QString, QByteArray> before;
    for (const QString suffix : {"", "-wal", "-shm"}) {
        if (!suffix.isEmpty() && withCompanions) {
            // The suffix at the end makes the two companions differ. The object closes with this
            // block, so its bytes are on disk when the file is read below.
            QFile companion(store + suffix);
            QVERIFY(companion.open(QIODevice::WriteOnly));
            companion.write(QByteArray(3000, 'z') + suffix.toUtf8());
        }
        QFile file(store + suffix);
        if (file.open(QIODevice::ReadOnly))
            before.insert(suffix, file.readAll());
    }

    QProcess probe;
    // The variable is set for the probe only; the test process keeps its own profile.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", home.path());
    probe.setProcessEnvironment(environment);
    probe.start(TIVRA_PROBE, {"open-store"});
    QVERIFY(probe.waitForFinished(10000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);

    // The damaged file and its companions, byte for byte, under one new name.
    const QStringList kept = QDir(home.path()).entryList({"tivra_notes_cd.sqlite.damaged-*"}, QDir::Files);
    QVERIFY2(!kept.isEmpty(), qPrintable(kept.join(',')));
    // The pattern also matches the kept companions. QDir sorts by name, so the store, whose name
    // is a prefix of theirs, comes first; the expression below confirms that nothing follows the
    // date and time.
    const QString keptName = kept.first();
    QVERIFY2(
        QRegularExpression("^tivra_notes_cd\\.sqlite\\.damaged-\\d{8}-\\d{6}$").match(keptName).hasMatch(),
        qPrintable(keptName));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // The suffix has to come last in the kept name too, because SQLite finds a store's log by
        // adding "-wal" to the store's name.
        QFile file(home.filePath(keptName + it.key()));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // SQLite rebuilds the shared-memory index (-shm) whenever it opens a file: only the store
        // and its log of recent changes (-wal) carry data.
        if (it.key() != "-shm")
            QCOMPARE(file.readAll(), it.value());
    }

    // The window's notice and the log say where it was kept; the new store is empty and usable.
    const QString notice = QString::fromUtf8(probe.readAllStandardOutput());
    QVERIFY2(notice.contains(home.filePath(keptName)), qPrintable(notice));
    QFile log(home.filePath("tivra-note.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    QVERIFY2(logged.contains("Damaged store kept as " + home.filePath(keptName)), qPrintable(logged));
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(store), &db), SQLITE_OK);
    // Opening alone proves little, as SQLite reads the file only when needed. The query makes it
    // read the header and find the table.
    QCOMPARE(sqlite3_exec(db, "SELECT count(*) FROM NoteListCD", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // A damaged template store is kept aside the same way.
    QCOMPARE(QDir(home.path()).entryList({"Tivra_Notes_mac.sqlite.damaged-*"}, QDir::Files).size(),
             damage == "template" ? 1 : 0);
}

// Keeps three files aside under the same moment, so the date and time alone cannot tell them apart
// and a number has to be added.
void TestAppShell::keptNamesNeverReplaceEachOther() {
    QTemporaryDir home;
    const QString store = home.filePath("tivra_notes_cd.sqlite");
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    QStringList kept;
    for (int i = 0; i < 3; ++i) {
        QFile file(store);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each file holds its own number, so a kept file that was overwritten or swapped shows in
        // its contents.
        file.write(QByteArray::number(i));
        file.close();
        const auto moved = tivra::core::DamagedFile::keepAside(store, when);
        QVERIFY2(moved.isSuccess(), qPrintable(moved.isSuccess() ? QString() : moved.error().description));
        kept << QFileInfo(moved.value()).fileName();
    }
    // The first gets the plain name; the counter starts at 2 for the next one.
    QCOMPARE(kept, (QStringList{"tivra_notes_cd.sqlite.damaged-20260304-050607",
                                "tivra_notes_cd.sqlite.damaged-20260304-050607-2",
                                "tivra_notes_cd.sqlite.damaged-20260304-050607-3"}));
    for (int i = 0; i < 3; ++i) {
        QFile file(home.filePath(kept.at(i)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray::number(i));
    }
    // The file is moved, not copied: its old place is free for a new store.
    QVERIFY(!QFileInfo::exists(store));
}

// A save has to be all or nothing: a process killed in the middle of one may lose that batch but
// must not leave part of it.
void TestAppShell::killDuringSaveLeavesWholeBatches() {
    QTemporaryDir home;
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", home.path());
    writer.setProcessEnvironment(environment);
    writer.start(TIVRA_PROBE, {"write-forever"});
    // The probe prints its line only after the first batch is saved, so at least 100 notes are
    // stored before the kill.
    QVERIFY(writer.waitForReadyRead(10000));
    // Gives the writer time for further batches, so the kill lands somewhere in its endless
    // saving.
    QTest::qWait(300);
    // On Unix this is SIGKILL: the writer gets no chance to finish or tidy up.
    writer.kill();
    QVERIFY(writer.waitForFinished(10000));

    // The store opens, is consistent, and holds only whole saves of 100 notes.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(home.filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
    // Gives the first column of the first row as text. When the statement cannot be prepared or
    // has no row the text is empty, which fails the integrity check and counts as 0 notes.
    auto single = [db](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        QString value;
        if (sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return value;
    };
    QCOMPARE(single("PRAGMA integrity_check"), QString("ok"));
    const int notes = single("SELECT count(*) FROM NoteListCD").toInt();
    sqlite3_close(db);
    QVERIFY(notes >= 100);
    // 300 notes pass; 250 would mean that half a batch had been stored.
    QCOMPARE(notes % 100, 0);
}

// QMenuBar is a widget and needs the QApplication this macro creates.
QTEST_MAIN(TestAppShell)
#include "tst_appshell.moc"

// Damage the opening does not see (table pages past those it reads) is found by the check that
// runs after the window is painted: the window says so in place, nothing more is written to the
// store, and the next start keeps it aside whole and starts an empty one.
#include "common/damagedpages.h"
#include "data/lsmanager.h"
#include "data/note.h"
#include "data/noteslsmanager.h"
#include "data/storecontext.h"
#include "data/storeschema.h"
#include "ui/common/noticebanner.h"
#include "ui/editor/mymainview.h"
#include "ui/editor/richtexteditorview.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>

using namespace tivra;

namespace {

const char* const openStoreArgument = "--open-store";

/// Writes a store of the app's layout at `path` with `count` notes of 3,000 characters, closed
/// cleanly; with `damaged`, then overwrites some of the note table's pages.
bool writeStore(const QString& path, int count, bool damaged) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    // As the app writes its stores: with a write-ahead log.
    core::Error error;
    bool ok = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
              data::StoreSchema::notes().bringUpToDate(db, &error);
    ok = ok && addLargeNotes(db, count);
    const QList<qint64> pages = damaged ? noteLeavesToDamage(db) : QList<qint64>();
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    if (!ok || !damaged)
        return ok;
    QFile file(path);
    if (pages.size() < 10 || !file.open(QIODevice::ReadWrite))
        return false;
    for (const qint64 page : pages) {
        file.seek((page - 1) * 4096);
        file.write(QByteArray(4096, char(0xa5)));
    }
    return true;
}

/// The bytes of the file at `path`; none when it cannot be read.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Starts the app's store opening on the profile `profile` in a process of its own, tries one
/// write there, and gives what it printed (empty when it did not end well within 30 s).
QString tryAWriteIn(const QString& profile) {
    QProcess next;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", profile);
    next.setProcessEnvironment(environment);
    next.start(QCoreApplication::applicationFilePath(), {openStoreArgument, "--try-a-write"});
    if (!next.waitForFinished(30000) || next.exitCode() != 0)
        return QString();
    return QString::fromUtf8(next.readAllStandardOutput());
}

} // namespace

class TestDamageFound : public QObject {
    Q_OBJECT
private slots:
    void damageFoundAfterStartStopsWritesAndIsKeptAsideNextStart();
    void storeThatCannotBeWrittenOpensReadOnly();
    void storeThatCannotBeBroughtUpToDateIsLeftAsItIs_data();
    void storeThatCannotBeBroughtUpToDateIsLeftAsItIs();
};

void TestDamageFound::damageFoundAfterStartStopsWritesAndIsKeptAsideNextStart() {
    QTemporaryDir profile;
    qputenv("TIVRA_NOTE_HOME", profile.path().toLocal8Bit());
    const QString store = profile.filePath("tivra_notes_cd.sqlite");
    QVERIFY(writeStore(store, 400, true));

    // The opening reads only the first pages: the store opens as sound.
    ui::MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ui::home::NoticeBanner* banner = nullptr;
    for (auto* candidate : window.findChildren<ui::home::NoticeBanner*>()) {
        QVERIFY2(candidate->property("saveProblems").toBool(),
                 qPrintable(candidate->text())); // no banner of the opening
        banner = candidate;
    }
    QVERIFY(banner);

    // Found by the check that runs after the painting, and said in place.
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 15000);
    QVERIFY2(banner->text().contains(store + " is damaged"), qPrintable(banner->text()));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(QFileInfo::exists(data::LSManager::damageMarkPath()));
    // The editor takes no typing it could never save.
    auto* editor = window.findChild<ui::editor::MyMainView*>();
    QVERIFY(editor);
    QVERIFY(editor->editorView()->isReadOnly());

    // Nothing more is written to it.
    std::optional<core::Result<bool>> added;
    data::Note note{"after", "After", "2024-05-02 10:00:00 +0000", "<div>x</div>", "quick_notes", {}};
    data::NotesLSManager::shared().addNote(note, false,
                                           [&](const core::Result<bool>& result) { added = result; });
    QTRY_VERIFY(added.has_value());
    QVERIFY(!added->isSuccess());
    QVERIFY(data::StoreContext::isDamage(added->error()));

    // The next start keeps the damaged store aside, whole, and starts an empty one.
    QProcess next;
    next.start(QCoreApplication::applicationFilePath(), {openStoreArgument});
    QVERIFY(next.waitForFinished(30000));
    QCOMPARE(next.exitCode(), 0);
    const QString notice = QString::fromUtf8(next.readAllStandardOutput());
    const QStringList kept = QDir(profile.path()).entryList({"tivra_notes_cd.sqlite.damaged-*"}, QDir::Files);
    QVERIFY2(!kept.isEmpty(), qPrintable(QDir(profile.path()).entryList().join(", ")));
    QVERIFY2(notice.contains(profile.filePath(kept.first())), qPrintable(notice));
    QVERIFY(!QFileInfo::exists(data::LSManager::damageMarkPath()));
    QFile keptFile(profile.filePath(kept.first()));
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QVERIFY(keptFile.readAll().contains("Note 0"));
    QVERIFY(QFileInfo::exists(store));
}

void TestDamageFound::storeThatCannotBeWrittenOpensReadOnly() {
    // Root writes any file whatever its mode; an immutable file it cannot write either.
    QTemporaryDir profile;
    const QString store = profile.filePath("tivra_notes_cd.sqlite");
    QVERIFY(writeStore(store, 3, false));
    if (QProcess::execute("chattr", {"+i", store}) != 0)
        QSKIP("this file system cannot make a file immutable");
    auto mutableAgain = qScopeGuard([&] { QProcess::execute("chattr", {"-i", store}); });
    const QByteArray bytes = fileBytes(store);

    const QString output = tryAWriteIn(profile.path());
    QVERIFY2(output.contains(store + " cannot be written (it is read-only)"), qPrintable(output));
    QVERIFY2(output.contains("write: the notes store cannot be written"), qPrintable(output));
    QCOMPARE(fileBytes(store), bytes);
    QVERIFY(QDir(profile.path()).entryList({"*.damaged-*"}, QDir::Files).isEmpty());
}

void TestDamageFound::storeThatCannotBeBroughtUpToDateIsLeftAsItIs_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("why");
    QTest::addColumn<int>("copies");
    QTest::newRow("written by a newer version")
        << "unversioned-9-word-pairs" << 1000
        << "it was written by a newer version of Tivra Note (its layout is version 1000;" << 0;
    QTest::newRow("a step fails") << "fails-step-1" << 0 << "step 1 failed (no such column: deletedAt)" << 1;
}

void TestDamageFound::storeThatCannotBeBroughtUpToDateIsLeftAsItIs() {
    QFETCH(QString, fixture);
    QFETCH(int, version);
    QFETCH(QString, why);
    QFETCH(int, copies);
    QTemporaryDir profile;
    const QString store = profile.filePath("tivra_notes_cd.sqlite");
    {
        QFile dump(QStringLiteral(TIVRA_STORE_FIXTURES "/%1.sql").arg(fixture));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(store.toUtf8().constData(), &db), SQLITE_OK);
        const QByteArray sql = "PRAGMA journal_mode=WAL;" + dump.readAll() +
                               QStringLiteral("PRAGMA user_version = %1;").arg(version).toUtf8();
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_close(db), SQLITE_OK);
    }
    const QByteArray bytes = fileBytes(store);

    // The app's start: the window says why, and this run's notes are kept in memory.
    const QString output = tryAWriteIn(profile.path());
    QVERIFY2(output.startsWith("Your notes store " + store + " could not be opened (") &&
                 output.contains(why) &&
                 output.contains("Notes written now are not kept after Tivra Note quits."),
             qPrintable(output));
    QVERIFY2(output.contains("write: saved"), qPrintable(output));
    QCOMPARE(fileBytes(store), bytes);
    QCOMPARE(QDir(profile.path()).entryList({"tivra_notes_cd.sqlite.update-failed-*"}, QDir::Files).size(),
             copies);
    QVERIFY(QDir(profile.path()).entryList({"*.damaged-*"}, QDir::Files).isEmpty());
}

int main(int argc, char* argv[]) {
    if (argc >= 2 && qstrcmp(argv[1], openStoreArgument) == 0) {
        // A start of the app's store, as the next run of the app opens it; then, when asked, a
        // new note written into it.
        QCoreApplication application(argc, argv);
        data::LSManager::shared();
        std::fputs(qPrintable(data::LSManager::openingNotice()), stdout);
        if (argc == 3) {
            data::Note note{"new", "New", "2024-05-02 10:00:00 +0000", "<div>x</div>", "quick_notes", {}};
            data::NotesLSManager::shared().addNote(note, false, [](const core::Result<bool>& result) {
                std::printf("\nwrite: %s\n",
                            result.isSuccess()
                                ? "saved"
                                : qPrintable(data::StoreContext::describeWriteFailure(result.error())));
                QCoreApplication::quit();
            });
            return QCoreApplication::exec();
        }
        return 0;
    }
    QApplication application(argc, argv);
    TestDamageFound test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_damagefound.moc"

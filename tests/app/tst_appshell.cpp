#include "app/appdelegate.h"
#include "app/tivranotesmacapp.h"
#include "common/profilefixture.h"

#include <QMenuBar>
#include <QProcess>
#include <QtTest>
#include <sqlite3.h>

using namespace tivra::app;

class TestAppShell : public QObject {
    Q_OBJECT
private slots:
    void delegateTrimsMainMenu_data();
    void delegateTrimsMainMenu();
    void delegateWithoutMenuDoesNothing();
    void initialisationOpensTemplateStore();
    void relaunchStartsSecondProcess();
    void unreadableStoreStopsTheProgram();
    void killDuringSaveLeavesWholeBatches();

private:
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
    QTest::newRow("exact titles only") << QStringList{"Files", "help", "View"} << QStringList{"Files", "help"};
}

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
    AppDelegate().applicationDidFinishLaunching(nullptr);
}

void TestAppShell::initialisationOpensTemplateStore() {
    QVERIFY(!QFileInfo::exists(m_profile.file("Tivra_Notes_mac.sqlite")));
    Tivra_Notes_macApp app;
    QVERIFY(QFileInfo::exists(m_profile.file("Tivra_Notes_mac.sqlite")));
}

void TestAppShell::relaunchStartsSecondProcess() {
    const QString pids = m_profile.file("pids");
    QProcess first;
    first.start(TIVRA_PROBE, {"relaunch", pids});
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);

    auto lines = [&] {
        QFile file(pids);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                              : QStringList();
    };
    QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 2, 10000);
    QVERIFY(lines().at(0) != lines().at(1));
}

void TestAppShell::unreadableStoreStopsTheProgram() {
    QTemporaryDir home;
    QFile store(home.filePath("tivra_notes_cd.sqlite"));
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write(QByteArray(4096, 'x'));
    store.close();

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", home.path());
    probe.setProcessEnvironment(environment);
    probe.start(TIVRA_PROBE, {"open-store"});
    QVERIFY(probe.waitForFinished(10000));
    QVERIFY(probe.exitStatus() == QProcess::CrashExit || probe.exitCode() != 0);
    const QString errors = QString::fromUtf8(probe.readAllStandardError());
    QVERIFY2(errors.contains("Unable to load LSManager >>>> "), qPrintable(errors));
}

void TestAppShell::killDuringSaveLeavesWholeBatches() {
    QTemporaryDir home;
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", home.path());
    writer.setProcessEnvironment(environment);
    writer.start(TIVRA_PROBE, {"write-forever"});
    QVERIFY(writer.waitForReadyRead(10000));
    QTest::qWait(300);
    writer.kill();
    QVERIFY(writer.waitForFinished(10000));

    // The store opens, is consistent, and holds only whole saves of 100 notes.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(home.filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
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
    QCOMPARE(notes % 100, 0);
}

QTEST_MAIN(TestAppShell)
#include "tst_appshell.moc"

// The log: every line lands in the profile's log file, the terminal sees warnings and errors
// only (or everything when asked), the components' logging categories and Qt's own messages join
// the log, and the file is rotated.
#include "app/logcategories.h"
#include "common/profilefixture.h"
#include "common/standarderror.h"
#include "core/log.h"
#include "data/logcategories.h"

#include <QFile>
#include <QLoggingCategory>
#include <QtTest>

using tivra::core::Log;

namespace {
// A file that is missing or cannot be opened reads as empty bytes. A check that a line is present
// then fails, while a check that a line is absent passes.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The categories a row writes through: two of the program's components.
const QLoggingCategory& categoryOfRow(int index) {
    return index == 0 ? tivra::data::lcStore() : tivra::app::lcApp();
}
} // namespace

// The tests share state of the whole process: the terminal variable, the echo switch, Qt's message
// handler and its logging rules. The switch, the handler and the rules are put back before a
// test's first check, because a failing check leaves the function at once; the variable is cleared
// by init().
class LogTest : public QObject {
    Q_OBJECT
    ProfileFixture m_profile;

    QString logPath() const { return m_profile.file(Log::fileName); }

private slots:
    // Qt Test calls this before each test and each data row, so a row starts without the log or
    // the rotated file of the row before it. The variable is removed here because the row that
    // asks for the whole log sets it and does not unset it.
    void init() {
        QFile::remove(logPath());
        QFile::remove(logPath() + QStringLiteral(".1"));
        qunsetenv(Log::terminalVariable);
    }

    // The level travels as an int and is cast back in the test. The first and last rows write the
    // same Info line and differ in the variable alone, so the change from hidden to shown comes
    // from it.
    void linesGoToTheFileAndOnlyFaultsToTheTerminal_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("everything");
        QTest::addColumn<bool>("onTerminal");
        QTest::newRow("info") << int(Log::Level::Info) << false << false;
        QTest::newRow("warning") << int(Log::Level::Warning) << false << true;
        QTest::newRow("error") << int(Log::Level::Error) << false << true;
        QTest::newRow("info, whole log asked for") << int(Log::Level::Info) << true << true;
    }
    void linesGoToTheFileAndOnlyFaultsToTheTerminal() {
        QFETCH(int, level);
        QFETCH(bool, everything);
        QFETCH(bool, onTerminal);
        if (everything)
            qputenv(Log::terminalVariable, "1");
        const QByteArray terminal =
            standardErrorOf([&] { Log::write(Log::Level(level), QStringLiteral("Component >>> the line")); });
        QCOMPARE(terminal.contains("Component >>> the line"), onTerminal);
        // The file is expected to hold the line in all four rows, whatever the terminal showed.
        // The newline in the expected text shows that nothing follows the message on its line.
        QVERIFY(fileBytes(logPath()).contains("Component >>> the line\n"));
    }

    void commandLineToolKeepsTheTerminalClean() {
        // A warning is used because it would reach the terminal with the echo on; an Info line
        // would stay hidden anyway and prove nothing.
        Log::setEchoToStandardError(false);
        const QByteArray terminal =
            standardErrorOf([] { Log::warning(QStringLiteral("Tool"), QStringLiteral("failed")); });
        Log::setEchoToStandardError(true);
        QVERIFY(terminal.isEmpty());
        QVERIFY(fileBytes(logPath()).contains("Tool >>> failed"));
    }

    // A caret move or a layout note from Qt is a debug message: file only. A Qt warning is shown.
    void qtMessagesJoinTheLog() {
        Log::captureQtMessages();
        const QByteArray terminal = standardErrorOf([] {
            qDebug("a quiet detail");
            qWarning("a visible fault");
        });
        // Passing a null pointer brings back Qt's default handler, so messages after this point no
        // longer go into the log.
        qInstallMessageHandler(nullptr);
        QVERIFY(!terminal.contains("a quiet detail"));
        QVERIFY(terminal.contains("a visible fault"));
        const QByteArray logged = fileBytes(logPath());
        QVERIFY(logged.contains("Qt >>> a quiet detail"));
        QVERIFY(logged.contains("[warning] Qt >>> a visible fault"));
    }

    // A component writes through its category; the line reads as it was given, with the level's tag,
    // unless Qt's logging rules switch the category's level off.
    void componentCategoriesWriteTheirLinesAsGiven_data() {
        // An empty `line` means that the text must not be in the file at all. The other expected
        // lines begin with a space, since the log puts its own prefix before them.
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("onTerminal");
        QTest::newRow("store, info") << 0 << false << QString() << QByteArray(" LSManager >>> opened\n")
                                     << false;
        QTest::newRow("store, warning")
            << 0 << true << QString() << QByteArray(" [warning] LSManager >>> opened\n") << true;
        QTest::newRow("app shell, info")
            << 1 << false << QString() << QByteArray(" LSManager >>> opened\n") << false;
        QTest::newRow("app shell, info switched off")
            << 1 << false << QStringLiteral("tivra.app.info=false") << QByteArray() << false;
        QTest::newRow("store, warnings switched off")
            << 0 << true << QStringLiteral("tivra.store.warning=false") << QByteArray() << false;
        // The same rule as in the app shell row above, now with a line of the store's category: a
        // rule must silence the category it names and leave the other one alone.
        QTest::newRow("another category switched off") << 0 << false << QStringLiteral("tivra.app.info=false")
                                                       << QByteArray(" LSManager >>> opened\n") << false;
    }
    void componentCategoriesWriteTheirLinesAsGiven() {
        QFETCH(int, category);
        QFETCH(bool, warning);
        QFETCH(QString, rules);
        QFETCH(QByteArray, line);
        QFETCH(bool, onTerminal);
        QLoggingCategory::setFilterRules(rules);
        const QByteArray terminal = standardErrorOf([&] {
            if (warning)
                Log::warning(categoryOfRow(category), QStringLiteral("LSManager"), QStringLiteral("opened"));
            else
                Log::line(categoryOfRow(category), QStringLiteral("LSManager"), QStringLiteral("opened"));
        });
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(terminal.contains("LSManager >>> opened"), onTerminal);
        const QByteArray logged = fileBytes(logPath());
        if (line.isEmpty())
            QVERIFY(!logged.contains("opened"));
        else
            QVERIFY2(logged.endsWith(line), logged.constData());
    }

    void fileIsRotatedPastTheLimit() {
        {
            // The inner block closes the file, which flushes the filler to disk before the log
            // looks at its size.
            QFile full(logPath());
            QVERIFY(full.open(QIODevice::WriteOnly));
            full.write(QByteArray(Log::rotationBytes, 'o'));
        }
        Log::line(QStringLiteral("after rotation"));
        // The old file holds exactly the filler, so rotation comes before the write: a file
        // already at the limit is moved away and the new line opens the next one.
        QCOMPARE(QFile(logPath() + QStringLiteral(".1")).size(), Log::rotationBytes);
        const QByteArray fresh = fileBytes(logPath());
        QVERIFY(fresh.endsWith(" after rotation\n"));
        QVERIFY(fresh.size() < 100);

        // The next rotation replaces the older file; the log never holds more than two files.
        {
            // Appending keeps the "after rotation" line at the head of the file. Finding it in the
            // rotated file below shows that the second rotation replaced the first one's filler.
            QFile full(logPath());
            QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Append));
            full.write(QByteArray(Log::rotationBytes, 'n'));
        }
        Log::line(QStringLiteral("second rotation"));
        QVERIFY(fileBytes(logPath() + QStringLiteral(".1")).contains("after rotation"));
        QVERIFY(fileBytes(logPath()).endsWith(" second rotation\n"));
    }
};

QTEST_GUILESS_MAIN(LogTest)
#include "tst_log.moc"

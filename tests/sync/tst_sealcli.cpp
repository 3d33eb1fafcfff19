/*
 * Runs tivra-note-cli as a child process and checks what its seal and open commands print and how
 * they exit. runCli sends the input through standard input and the password through the
 * environment, then returns the exit code and both output streams for the tests to compare. A
 * success exits with 0, puts the result on standard output and leaves standard error empty; a
 * refusal exits with 1, leaves standard output empty and gives the reason on standard error. Some
 * inputs come from a JSON fixture file, looked up by name.
 */
#include "common/profilefixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <optional>

namespace {

// sealRefuses searches the error output for this text, so it must not be something an ordinary
// message could contain.
const QString kPassword = QStringLiteral("cli-user-7Hq2");

// The default exit code of -1 stands for a program that did not start, ran out of time or crashed.
// The tests expect 0 or 1, so such a run fails their first comparison.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs tivra-note-cli with `input` on standard input and the password, when given, in the environment.
Run runCli(const QStringList& arguments, const QByteArray& input, const std::optional<QString>& password) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Drops a password inherited from the shell that runs the tests; with it, the rows without a
    // password would not test its absence.
    environment.remove(QStringLiteral("TIVRA_NOTE_PASSWORD"));
    if (password)
        environment.insert(QStringLiteral("TIVRA_NOTE_PASSWORD"), *password);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TIVRA_NOTE_CLI), arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    // Signals end of input once the written data is sent. A program reading to the end of its
    // input would otherwise wait until the timeout below.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return {};
    Run run;
    // After a crash exitCode() has no valid value, so -1 is stored in its place.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Returns the first case with this name. An unreadable file or unknown name ends the whole test
// program through qFatal, which does not return, so no value is needed after the loop.
QJsonObject fixture(const QString& name) {
    QFile file(QStringLiteral(TIVRA_SEAL_FIXTURES));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the sealed-text fixtures");
    const QJsonArray cases =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("cases")).toArray();
    for (const QJsonValue& value : cases) {
        if (value.toObject().value(QStringLiteral("name")).toString() == name)
            return value.toObject();
    }
    qFatal("no fixture named %s", qPrintable(name));
}

} // namespace

class TestSealCli : public QObject {
    Q_OBJECT
private slots:
    void sealThenOpenGivesInputBack_data();
    void sealThenOpenGivesInputBack();
    void opensIndependentlySealedText();
    void sealRefuses_data();
    void sealRefuses();
    void openNamesReason_data();
    void openNamesReason();

private:
    ProfileFixture m_profile;
};

void TestSealCli::sealThenOpenGivesInputBack_data() {
    QTest::addColumn<QByteArray>("input");
    // Length of the Base64 line without its line break. Under 16 bytes of UTF-8 the message has 34
    // header bytes, one 16-byte block and a 32-byte tag: 82 bytes, or 28 groups of 4 characters,
    // 112.
    QTest::addColumn<int>("sealedCharacters");
    QTest::newRow("ASCII line") << QByteArray("hello\n") << 112;
    QTest::newRow("accents, no final line break") << QStringLiteral("café crème").toUtf8() << 112;
    // Four emoji of 4 bytes fill a 16-byte block exactly, so padding adds a second one: 98 bytes,
    // 33 groups, 132 characters.
    QTest::newRow("emoji") << QStringLiteral("🎉🎉🎉🎉").toUtf8() << 132;
    QTest::newRow("empty") << QByteArray() << 112;
    // Mixed line endings must come back unchanged. The text has 15 bytes, the most that fits in
    // one padded block.
    QTest::newRow("several lines") << QByteArray("one\r\ntwo\n\nthree") << 112;
    QTest::newRow("byte order mark first") << QByteArray("\xEF\xBB\xBFmarked") << 112;
}

void TestSealCli::sealThenOpenGivesInputBack() {
    QFETCH(QByteArray, input);
    QFETCH(int, sealedCharacters);
    const Run sealed = runCli({QStringLiteral("seal")}, input, kPassword);
    QCOMPARE(sealed.exitCode, 0);
    QVERIFY(sealed.err.isEmpty());
    // Exactly one line.
    QCOMPARE(sealed.out.count('\n'), 1);
    QVERIFY(sealed.out.endsWith('\n'));
    // The extra character is the line break.
    QCOMPARE(sealed.out.size(), sealedCharacters + 1);

    // The output goes back with its line break, as it would through a pipe.
    const Run opened = runCli({QStringLiteral("open")}, sealed.out, kPassword);
    QCOMPARE(opened.exitCode, 0);
    QVERIFY(opened.err.isEmpty());
    QCOMPARE(opened.out, input);

    // The line without its line break opens as well.
    QCOMPARE(runCli({QStringLiteral("open")}, sealed.out.chopped(1), kPassword).out, input);
}

void TestSealCli::opensIndependentlySealedText() {
    const QJsonObject accents = fixture(QStringLiteral("accents"));
    const Run opened =
        runCli({QStringLiteral("open")}, accents.value(QStringLiteral("sealed")).toString().toLatin1(),
               accents.value(QStringLiteral("password")).toString());
    QCOMPARE(opened.exitCode, 0);
    // Compares bytes with the fixture's hex, so no text conversion can hide a difference.
    QCOMPARE(opened.out,
             QByteArray::fromHex(accents.value(QStringLiteral("plaintextHex")).toString().toLatin1()));
}

void TestSealCli::sealRefuses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    // Keeps apart a variable that is not set (nullopt) and one set to an empty string; both must
    // be refused.
    QTest::addColumn<std::optional<QString>>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("no password") << QStringList{QStringLiteral("seal")} << QByteArray("text")
                                 << std::optional<QString>() << QStringLiteral("TIVRA_NOTE_PASSWORD");
    QTest::newRow("empty password") << QStringList{QStringLiteral("seal")} << QByteArray("text")
                                    << std::optional<QString>(QString())
                                    << QStringLiteral("TIVRA_NOTE_PASSWORD");
    // The correct password is in the environment as well, so the refusal can come just from the
    // extra argument.
    QTest::newRow("password as argument")
        << QStringList{QStringLiteral("seal"), kPassword} << QByteArray("text")
        << std::optional<QString>(kPassword) << QStringLiteral("takes no arguments");
    // In UTF-8 the byte E9 opens a three-byte sequence, and the line feed after it cannot continue
    // one.
    QTest::newRow("invalid UTF-8") << QStringList{QStringLiteral("seal")} << QByteArray("caf\xE9\n")
                                   << std::optional<QString>(kPassword) << QStringLiteral("not valid UTF-8");
    // The input is no sealed text either, yet the missing password is the reason that must be
    // named.
    QTest::newRow("open without password")
        << QStringList{QStringLiteral("open")} << QByteArray("AAAA") << std::optional<QString>()
        << QStringLiteral("TIVRA_NOTE_PASSWORD");
}

void TestSealCli::sealRefuses() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(std::optional<QString>, password);
    QFETCH(QString, message);
    const Run run = runCli(arguments, input, password);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    // Matters most for the row that passes the password as an argument: the refusal must not echo
    // it.
    QVERIFY(!run.err.contains(kPassword.toUtf8()));
}

void TestSealCli::openNamesReason_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reason");

    const QByteArray sealed = runCli({QStringLiteral("seal")}, "secret words", kPassword).out;
    // Leaves before any row is built if sealing failed, because the code below indexes into the
    // decoded bytes.
    QVERIFY(!sealed.isEmpty());
    QByteArray raw = QByteArray::fromBase64(sealed.trimmed());
    QByteArray passwordless = raw;
    passwordless[1] = '\0';
    const QJsonObject invalidUtf8 = fixture(QStringLiteral("invalid UTF-8"));

    QTest::newRow("wrong password") << sealed << QStringLiteral("someone-else")
                                    << QStringLiteral("authentication failure");
    // Flips the lowest bit of the last byte, which belongs to the tag; length and header stay
    // valid.
    QTest::newRow("changed tag") << (raw.chopped(1) + char(raw.back() ^ 1)).toBase64() << kPassword
                                 << QStringLiteral("authentication failure");
    QTest::newRow("not Base64") << QByteArray("hello world") << kPassword << QStringLiteral("unknown format");
    QTest::newRow("empty") << QByteArray() << kPassword << QStringLiteral("unknown format");
    // One final line break is accepted, but here another one remains between the two texts.
    QTest::newRow("two lines") << sealed + sealed << kPassword << QStringLiteral("unknown format");
    // 20 bytes end inside the 34-byte header. The first byte is still correct, so the length is
    // what gets reported.
    QTest::newRow("short") << raw.left(20).toBase64() << kPassword << QStringLiteral("message too short");
    QTest::newRow("second byte 0x00")
        << passwordless.toBase64() << kPassword << QStringLiteral("not sealed with a password");
    // Sealed correctly around bytes that are not UTF-8, so the failure appears after the password
    // has been accepted.
    QTest::newRow("invalid UTF-8") << invalidUtf8.value(QStringLiteral("sealed")).toString().toLatin1()
                                   << invalidUtf8.value(QStringLiteral("password")).toString()
                                   << QStringLiteral("invalid UTF-8");
}

void TestSealCli::openNamesReason() {
    QFETCH(QByteArray, input);
    QFETCH(QString, password);
    QFETCH(QString, reason);
    const Run run = runCli({QStringLiteral("open")}, input, password);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    // Compares the whole error output, so any additional line or changed wording fails.
    QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("tivra-note-cli open: %1\n").arg(reason));
}

QTEST_GUILESS_MAIN(TestSealCli)
#include "tst_sealcli.moc"

// tivra-note-cli's account and cloud commands, run as separate processes against the Firebase
// Auth emulator, with a keychain of the test's own.
#include "common/cloudemulators.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

// Shared by the tests that make an account. It contains spaces, so it also has to pass through the
// environment variable unsplit.
const QString password = QStringLiteral("cli secret 4711");

struct Run {
    // Stays -1 when the tool timed out or crashed, which keeps those cases apart from its own exit
    // codes 0 and 1.
    int status = -1;
    QByteArray standardOutput;
    QString standardError;
    // Output that is not one JSON object gives an empty object here, so a lookup yields an empty
    // string and the comparison in the test fails instead of crashing.
    QJsonObject object() const { return QJsonDocument::fromJson(standardOutput).object(); }
};

// Accounts stay in the emulator from one test to the next, so each test needs an address of its
// own. Id128 gives 32 hexadecimal digits without dashes, of which the first 12 are used.
QString newEmail() {
    return QStringLiteral("cli-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

} // namespace

// Each test drives the real program through cli() and then looks at three things: the exit code,
// the exact output and what the program left in settings.ini. Nothing is kept in memory between
// two runs, so a later command can know of a sign-in only through what the earlier one stored.
class TestAccountCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void signUpStatusSignOutSignIn();
    void wrongPasswordFailsAndStaysSignedOut();
    void passwordComesOnlyFromTheEnvironment();
    void cloudSyncNeedsAnAccount();
    void writesReachAnotherMachineThroughTheAccount();
    void theAppSyncsWithTheAccountAlone();
    void badUsageFails_data();
    void badUsageFails();

private:
    Run cli(const QStringList& arguments, const QString& passwordVariable = QString(),
            const QString& home = QString());
    QVariant setting(const QString& key) const;
    std::unique_ptr<QTemporaryDir> m_home;
};

// load() answers with an empty string when the emulators can be used. A failure in initTestCase
// makes Qt Test skip the other slots, so the problem is reported once.
void TestAccountCli::initTestCase() {
    const QString problem = CloudEmulators::load();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Runs before each test and each data row. Replacing the pointer deletes the previous profile, so
// no sign-in or setting carries over to the next row.
void TestAccountCli::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

// Runs the tool once on the profile `home`, or on m_home when that is empty. A null
// `passwordVariable` leaves TIVRA_NOTE_PASSWORD unset even if the caller's shell has it, while an
// empty but non-null one would be set as an empty value.
Run TestAccountCli::cli(const QStringList& arguments, const QString& passwordVariable, const QString& home) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", home.isEmpty() ? m_home->path() : home);
    environment.remove("TIVRA_NOTE_PASSWORD");
    // The account's own token only: nothing is handed over.
    environment.remove("TIVRA_NOTE_EMULATOR_ID_TOKEN");
    if (!passwordVariable.isNull())
        environment.insert("TIVRA_NOTE_PASSWORD", passwordVariable);
    process.setProcessEnvironment(environment);
    process.start(TIVRA_NOTE_CLI, arguments);
    Run run;
    // After 60 seconds the default Run with status -1 is returned, and the QProcess destructor
    // ends the program that is still running.
    if (!process.waitForFinished(60000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Reads the file through a new QSettings object on each call, because the values are written by
// other processes. An invalid QVariant means that the key is absent, which the tests treat
// differently from a stored false.
QVariant TestAccountCli::setting(const QString& key) const {
    QSettings settings(m_home->filePath("settings.ini"), QSettings::IniFormat);
    return settings.value(key);
}

void TestAccountCli::signUpStatusSignOutSignIn() {
    const QString email = newEmail();
    const Run signedOut = cli({"account", "status"});
    // Being signed out is told by exit code 1, yet the JSON object is still printed, with empty
    // values, so a script can parse it either way.
    QCOMPARE(signedOut.status, 1);
    QCOMPARE(signedOut.standardOutput, QByteArray("{\"email\":\"\",\"uid\":\"\"}\n"));

    const Run up = cli({"account", "sign-up", email}, password);
    QVERIFY2(up.status == 0, qPrintable(up.standardError));
    const QString uid = up.object().value("uid").toString();
    QVERIFY(!uid.isEmpty());
    QCOMPARE(up.object().value("email").toString(), email);
    QCOMPARE(setting("userID").toString(), uid);
    QCOMPARE(setting("accountEmail").toString(), email);

    const Run status = cli({"account", "status"});
    QCOMPARE(status.status, 0);
    // Compared byte for byte, which fixes the order of the keys and the line break at the end as
    // well as the values.
    QCOMPARE(status.standardOutput,
             QStringLiteral("{\"email\":\"%1\",\"uid\":\"%2\"}\n").arg(email, uid).toUtf8());

    // The account is the Auth service's own: a direct sign-in gives the same uid.
    const QJsonObject body{{"email", email}, {"password", password}, {"returnSecureToken", true}};
    // Asks the Auth emulator directly, without the tool. The REST answer calls the user's id
    // localId, and it must equal the uid that the tool printed and stored.
    const auto [httpStatus, answer] = CloudEmulators::send(
        "POST",
        QUrl(QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=any")
                 .arg(CloudEmulators::authHost())),
        QJsonDocument(body).toJson());
    QCOMPARE(httpStatus, 200);
    QCOMPARE(QJsonDocument::fromJson(answer).object().value("localId").toString(), uid);

    const Run out = cli({"account", "sign-out"});
    QVERIFY2(out.status == 0, qPrintable(out.standardError));
    // Both keys must be gone, not just emptied: isValid() would be true for a key that holds an
    // empty string.
    QVERIFY(!setting("userID").isValid());
    QVERIFY(!setting("accountEmail").isValid());
    QCOMPARE(cli({"account", "status"}).status, 1);

    const Run in = cli({"account", "sign-in", email}, password);
    QVERIFY2(in.status == 0, qPrintable(in.standardError));
    // The same uid as at sign-up shows that sign-in found the existing account and did not make
    // another.
    QCOMPARE(in.object().value("uid").toString(), uid);
    QCOMPARE(cli({"account", "status"}).status, 0);
    QVERIFY(cli({"account", "sign-out"}).status == 0);
}

void TestAccountCli::wrongPasswordFailsAndStaysSignedOut() {
    const QString email = newEmail();
    // The account is made by the helper and not by the tool, so this profile has held no sign-in
    // before the wrong password is tried.
    QVERIFY(!CloudEmulators::signUp(email, password).uid.isEmpty());

    const Run wrong = cli({"account", "sign-in", email}, QStringLiteral("not the password"));
    QCOMPARE(wrong.status, 1);
    QCOMPARE(wrong.standardError, QStringLiteral("tivra-note-cli: The email or password is incorrect.\n"));
    QVERIFY(wrong.standardOutput.isEmpty());
    QVERIFY(!setting("userID").isValid());

    // The correct password does not help here: signing up with an address in use is refused and is
    // not turned into a sign-in.
    const Run taken = cli({"account", "sign-up", email}, password);
    QCOMPARE(taken.status, 1);
    QCOMPARE(taken.standardError,
             QStringLiteral("tivra-note-cli: An account with this email already exists.\n"));

    // Nothing the tool wrote holds the password.
    QFile log(m_home->filePath("tivra-note.log"));
    // A log that was not written counts as empty, and the two checks then hold as well. Both the
    // refused password and the real one are looked for.
    const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    QVERIFY(!logged.contains("not the password"));
    QVERIFY(!logged.contains(password.toUtf8()));
}

void TestAccountCli::passwordComesOnlyFromTheEnvironment() {
    const Run missing = cli({"account", "sign-in", newEmail()});
    QCOMPARE(missing.status, 1);
    QCOMPARE(missing.standardError,
             QStringLiteral("tivra-note-cli: set TIVRA_NOTE_PASSWORD to the account's password\n"));
    // A password given on the command line is not taken.
    const Run extra = cli({"account", "sign-in", newEmail(), password}, password);
    // The variable held the password in this run, so the refusal comes from the extra argument and
    // not from a missing password.
    QCOMPARE(extra.status, 1);
    QVERIFY(extra.standardError.contains("usage:"));
    QVERIFY(!setting("userID").isValid());
}

void TestAccountCli::cloudSyncNeedsAnAccount() {
    const Run refused = cli({"cloud", "on"});
    QCOMPARE(refused.status, 1);
    QCOMPARE(refused.standardError,
             QStringLiteral("tivra-note-cli: Sign in to a cloud account to turn on Cloud Sync.\n"));
    // toBool() is false for an absent key too, so this accepts either a stored false or no entry
    // at all.
    QVERIFY(!setting("cloudSyncActive").toBool());

    QVERIFY(cli({"account", "sign-up", newEmail()}, password).status == 0);
    QCOMPARE(cli({"cloud", "on"}).status, 0);
    QCOMPARE(setting("cloudSyncActive").toBool(), true);
    QCOMPARE(cli({"cloud", "off"}).status, 0);
    // Turning sync off stores false and does not remove the key. The validity check is what tells
    // the two apart, as the next line would hold in both cases.
    QVERIFY(setting("cloudSyncActive").isValid());
    QCOMPARE(setting("cloudSyncActive").toBool(), false);

    // Signing out turns sync off.
    QCOMPARE(cli({"cloud", "on"}).status, 0);
    QVERIFY(cli({"account", "sign-out"}).status == 0);
    QCOMPARE(setting("cloudSyncActive").toBool(), false);
}

void TestAccountCli::writesReachAnotherMachineThroughTheAccount() {
    // Two machines of one account, each signed in through the Auth service with only the
    // keychain's refresh token to go on. What A made before sync was on reaches B once A turns
    // it on; what A writes later reaches B, and B's writes reach A.
    QTemporaryDir other;
    const QString a = m_home->path();
    const QString b = other.path();
    const QString email = newEmail();
    // Made before A has an account, so this folder can reach B only if turning sync on also sends
    // what was already in the store.
    const Run early = cli({"add-folder", "Made before sync"}, {}, a);
    QVERIFY2(early.status == 0, qPrintable(early.standardError));
    QVERIFY(cli({"account", "sign-up", email}, password, a).status == 0);
    QVERIFY(cli({"account", "sign-in", email}, password, b).status == 0);
    QVERIFY(cli({"cloud", "on"}, {}, a).status == 0);
    QVERIFY(cli({"cloud", "on"}, {}, b).status == 0);

    const Run note = cli({"add-note", "From A"}, {}, a);
    QVERIFY2(note.status == 0, qPrintable(note.standardError));
    // A's run sends whatever its commands have not had acknowledged yet.
    Run sync = cli({"sync"}, {}, a);
    QVERIFY2(sync.status == 0, qPrintable(sync.standardError));
    sync = cli({"sync"}, {}, b);
    QVERIFY2(sync.status == 0, qPrintable(sync.standardError));
    // B has run one sync by now. The folder and the note are looked for in B's own profile, which
    // has no other way to get them.
    const QByteArray folders = cli({"folders"}, {}, b).standardOutput;
    QVERIFY2(folders.contains("\"name\":\"Made before sync\""), folders.constData());
    QVERIFY(cli({"notes"}, {}, b).standardOutput.contains("\"title\":\"From A\""));

    QVERIFY(cli({"add-folder", "From B"}, {}, b).status == 0);
    QVERIFY(cli({"sync"}, {}, b).status == 0);
    sync = cli({"sync"}, {}, a);
    QVERIFY2(sync.status == 0, qPrintable(sync.standardError));
    QVERIFY(cli({"folders"}, {}, a).standardOutput.contains("\"name\":\"From B\""));
}

void TestAccountCli::theAppSyncsWithTheAccountAlone() {
    // The app on A (under its own X server, in this test's keychain session) sends the note A
    // wrote while sync was off and takes in the folder B makes.
    QTemporaryDir other;
    const QString a = m_home->path();
    const QString b = other.path();
    const QString email = newEmail();
    QVERIFY(cli({"account", "sign-up", email}, password, a).status == 0);
    QVERIFY(cli({"account", "sign-in", email}, password, b).status == 0);
    QVERIFY(cli({"add-note", "Written before sync"}, {}, a).status == 0);
    QVERIFY(cli({"cloud", "on"}, {}, a).status == 0);
    QVERIFY(cli({"cloud", "on"}, {}, b).status == 0);

    // The app is started by hand and not through cli(), because it has to keep running while the
    // tool is run beside it.
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", a);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Chromium's sandbox does not start for root or in many containers, and without this setting
    // the app's web view could fail there.
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    environment.remove("TIVRA_NOTE_EMULATOR_ID_TOKEN");
    app.setProcessEnvironment(environment);
    // The app's messages go straight to the test's own error output, so a failed start can be seen
    // in the test log.
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -a lets xvfb-run pick a free display number, so that runs side by side do not collide, and
    // -s passes the screen size on to the X server.
    app.start("xvfb-run", {"-a", "-s", "-screen 0 1280x800x24", TIVRA_NOTE_APP});
    QVERIFY(app.waitForStarted());
    // Stops the app on each way out, including a failed QVERIFY, which returns early. It is
    // declared after `app` and so runs before its destructor. The app gets 15 seconds to end by
    // itself before it is killed.
    auto stop = qScopeGuard([&app] {
        app.terminate();
        if (!app.waitForFinished(15000))
            app.kill();
        app.waitForFinished();
    });

    // Polls until a listing of `home` contains `text`, for up to 60 rounds with half a second
    // between them, which is at least 30 seconds. B has no app, so its rounds run sync first. A's
    // rounds just list, so that a change on A can only have been brought in by the running app.
    auto arrived = [&](const QStringList& list, const QString& home, const QByteArray& text) {
        for (int round = 0; round < 60; ++round) {
            if (home == b)
                cli({"sync"}, {}, b);
            if (cli(list, {}, home).standardOutput.contains(text))
                return true;
            QTest::qWait(500);
        }
        return false;
    };
    QVERIFY(arrived({"notes"}, b, "\"title\":\"Written before sync\""));
    QVERIFY(cli({"add-folder", "From B"}, {}, b).status == 0);
    QVERIFY(cli({"sync"}, {}, b).status == 0);
    // No sync command is run on A in this test, so the folder's arrival here proves that the app
    // received it.
    QVERIFY(arrived({"folders"}, a, "\"name\":\"From B\""));
}

void TestAccountCli::badUsageFails_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("account alone") << QStringList{"account"};
    QTest::newRow("unknown action") << QStringList{"account", "delete"};
    QTest::newRow("sign-up without email") << QStringList{"account", "sign-up"};
    QTest::newRow("status with an argument") << QStringList{"account", "status", "x"};
    QTest::newRow("sign-out with an argument") << QStringList{"account", "sign-out", "x"};
    QTest::newRow("cloud alone") << QStringList{"cloud"};
    QTest::newRow("cloud maybe") << QStringList{"cloud", "maybe"};
    QTest::newRow("cloud on twice") << QStringList{"cloud", "on", "on"};
}

void TestAccountCli::badUsageFails() {
    QFETCH(QStringList, arguments);
    // The password is supplied so that its absence cannot be the reason for the refusal in the
    // rows that name an account action.
    const Run run = cli(arguments, password);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.standardError.startsWith("tivra-note-cli: usage: tivra-note-cli "),
             qPrintable(run.standardError));
    // A refused command must leave no trace: neither a signed-in user nor a sync switch, not even
    // one set to false.
    QVERIFY(!setting("userID").isValid());
    QVERIFY(!setting("cloudSyncActive").isValid());
}

// The tests need an event loop but no display, so a QCoreApplication is enough. The windowed app
// runs in a process of its own.
QTEST_GUILESS_MAIN(TestAccountCli)
#include "tst_accountcli.moc"

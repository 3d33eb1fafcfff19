// Where the client's configuration comes from: the shipped resource, cloud.json in the profile
// directory, and the emulator environment.
#include "common/profilefixture.h"
#include "sync/firestore/configuration.h"
#include "sync/firestore/emulatorhost.h"

#include <QtTest>

using namespace tivra::sync::firestore;

// Checks the loopback test for emulator hosts on its own, then whole configurations loaded from a
// cloud.json and environment variables that each row sets up. The environment belongs to the
// process, so init() has to clear it before every row.
class TestFirestoreConfiguration : public QObject {
    Q_OBJECT

private slots:
    void init();
    void sources_data();
    void sources();
    void emulatorHosts_data();
    void emulatorHosts();
};

// Runs before each data row. Without it a row would inherit the previous one's variables:
// emulatorHosts() leaves the opt-in set, and the next row that expects a refusal would then find
// none.
void TestFirestoreConfiguration::init() {
    qunsetenv("FIRESTORE_EMULATOR_HOST");
    qunsetenv("GCLOUD_PROJECT");
    qunsetenv(EmulatorHost::allowRemoteVariable);
}

void TestFirestoreConfiguration::emulatorHosts_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("127.0.0.1") << "127.0.0.1:8080" << true;
    QTest::newRow("127.8.9.10") << "127.8.9.10:1" << true;
    // Mixed case, because host names are compared without regard to case.
    QTest::newRow("localhost") << "LocalHost:9099" << true;
    QTest::newRow("[::1]") << "[::1]:9099" << true;
    // A loopback address is not enough: the port must be given, and must be at most 65535 (next
    // row).
    QTest::newRow("no port") << "127.0.0.1" << false;
    QTest::newRow("bad port") << "127.0.0.1:99999" << false;
    QTest::newRow("other address") << "192.168.1.5:8080" << false;
    // Starts with a loopback address but is a DNS name that may resolve to any machine, so a
    // prefix comparison would be wrong here.
    QTest::newRow("look-alike name") << "127.0.0.1.nip.io:8080" << false;
    QTest::newRow("localhost subdomain") << "localhost.evil.example:8080" << false;
    // In a URL the part before the @ is user info, and the host contacted is the one after it.
    QTest::newRow("user info") << "127.0.0.1@evil.example:8080" << false;
    QTest::newRow("any address") << "0.0.0.0:8080" << false;
    QTest::newRow("IPv6 elsewhere") << "[2001:db8::1]:8080" << false;
    QTest::newRow("short IPv4") << "127.1:8080" << false;
}

void TestFirestoreConfiguration::emulatorHosts() {
    QFETCH(QString, host);
    QFETCH(bool, loopback);
    QCOMPARE(EmulatorHost::isLoopback(host), loopback);
    // Without the opt-in both functions must agree: a problem is reported exactly when the host is
    // not loopback.
    QCOMPARE(EmulatorHost::problem("FIRESTORE_EMULATOR_HOST", host).isEmpty(), loopback);
    // The explicit opt-in lets any of them through.
    qputenv(EmulatorHost::allowRemoteVariable, "1");
    // This includes the rows with a missing or impossible port, so the opt-in silences the whole
    // check and not just the address part.
    QVERIFY(EmulatorHost::problem("FIRESTORE_EMULATOR_HOST", host).isEmpty());
}

// An empty input column means that the file or variable is absent; an empty problem means that the
// configuration must be usable.
void TestFirestoreConfiguration::sources_data() {
    QTest::addColumn<QByteArray>("cloudJson");
    QTest::addColumn<QByteArray>("emulatorHost");
    QTest::addColumn<QByteArray>("projectEnvironment");
    QTest::addColumn<QString>("projectId");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("problem");

    const QString hosted = QStringLiteral("firestore.googleapis.com:443");
    QTest::newRow("shipped resource alone") << QByteArray() << QByteArray() << QByteArray() << QString()
                                            << hosted << QStringLiteral("no project id is configured");
    QTest::newRow("profile cloud.json")
        << QByteArray(R"({"projectId": "tivra-prod", "apiKey": "k"})") << QByteArray() << QByteArray()
        << QStringLiteral("tivra-prod") << hosted << QString();
    QTest::newRow("hosted service needs an API key")
        << QByteArray(R"({"projectId": "tivra-prod"})") << QByteArray() << QByteArray()
        << QStringLiteral("tivra-prod") << hosted << QStringLiteral("no API key is configured");
    // The same kind of cloud.json as in the row above, without a key, becomes usable once an
    // emulator host is set.
    QTest::newRow("emulator needs no API key")
        << QByteArray(R"({"projectId": "demo-x"})") << QByteArray("127.0.0.1:8085") << QByteArray()
        << QStringLiteral("demo-x") << QStringLiteral("127.0.0.1:8085") << QString();
    // The environment wins over the file: demo-x in cloud.json gives way to demo-tivra-note.
    QTest::newRow("GCLOUD_PROJECT names the project")
        << QByteArray(R"({"projectId": "demo-x"})") << QByteArray("127.0.0.1:8085")
        << QByteArray("demo-tivra-note") << QStringLiteral("demo-tivra-note")
        << QStringLiteral("127.0.0.1:8085") << QString();
    // A broken cloud.json makes the configuration unusable even though the environment supplies
    // both project and host, which are still filled in.
    QTest::newRow("not JSON") << QByteArray("projectId=x") << QByteArray("127.0.0.1:8085")
                              << QByteArray("demo-tivra-note") << QStringLiteral("demo-tivra-note")
                              << QStringLiteral("127.0.0.1:8085") << QStringLiteral("is not a JSON object");
    const QString notLoopback = QStringLiteral("is not a loopback address");
    // A refused host still shows up as the target; it is the problem text that makes the
    // configuration unusable.
    QTest::newRow("emulator elsewhere refused")
        << QByteArray(R"({"projectId": "demo-x"})") << QByteArray("10.1.2.3:8085") << QByteArray()
        << QStringLiteral("demo-x") << QStringLiteral("10.1.2.3:8085") << notLoopback;
    // Has an API key, so the refusal can only come from the host.
    QTest::newRow("emulator by host name refused")
        << QByteArray(R"({"projectId": "demo-x", "apiKey": "k"})") << QByteArray("emulator.example:8085")
        << QByteArray() << QStringLiteral("demo-x") << QStringLiteral("emulator.example:8085") << notLoopback;
    QTest::newRow("127.0.0.1 look-alike refused")
        << QByteArray(R"({"projectId": "demo-x"})") << QByteArray("127.0.0.1.example:8085") << QByteArray()
        << QStringLiteral("demo-x") << QStringLiteral("127.0.0.1.example:8085") << notLoopback;
    QTest::newRow("emulator on localhost")
        << QByteArray(R"({"projectId": "demo-x"})") << QByteArray("localhost:8085") << QByteArray()
        << QStringLiteral("demo-x") << QStringLiteral("localhost:8085") << QString();
    QTest::newRow("not text") << QByteArray(R"({"projectId": 7})") << QByteArray() << QByteArray()
                              << QString() << hosted << QStringLiteral("\"projectId\" is not a string");
}

void TestFirestoreConfiguration::sources() {
    QFETCH(QByteArray, cloudJson);
    QFETCH(QByteArray, emulatorHost);
    QFETCH(QByteArray, projectEnvironment);
    QFETCH(QString, projectId);
    QFETCH(QString, target);
    QFETCH(QString, problem);

    // Created before load(), which takes no path and has to find this profile's cloud.json.
    ProfileFixture profile;
    if (!cloudJson.isEmpty()) {
        QFile file(profile.file(QStringLiteral("cloud.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed at the end of this block, which flushes the bytes before load() reads
        // them.
        file.write(cloudJson);
    }
    if (!emulatorHost.isEmpty())
        qputenv("FIRESTORE_EMULATOR_HOST", emulatorHost);
    if (!projectEnvironment.isEmpty())
        qputenv("GCLOUD_PROJECT", projectEnvironment);

    const Configuration configuration = Configuration::load();
    QCOMPARE(configuration.projectId, projectId);
    QCOMPARE(configuration.target(), target);
    QCOMPARE(configuration.isUsable(), problem.isEmpty());
    // Every string contains the empty one, so for usable rows the comparison above is the one that
    // decides.
    QVERIFY2(configuration.problem.contains(problem), qPrintable(configuration.problem));
    if (configuration.isUsable())
        QCOMPARE(configuration.databaseName(),
                 QStringLiteral("projects/%1/databases/(default)").arg(projectId));
}

QTEST_GUILESS_MAIN(TestFirestoreConfiguration)
#include "tst_firestoreconfiguration.moc"

// Where the client's configuration comes from: the shipped resource, cloud.json in the profile
// directory, and the emulator environment.
#include "common/profilefixture.h"
#include "sync/firestore/configuration.h"

#include <QtTest>

using namespace tivra::sync::firestore;

class TestFirestoreConfiguration : public QObject {
    Q_OBJECT

private slots:
    void init();
    void sources_data();
    void sources();
};

void TestFirestoreConfiguration::init() {
    qunsetenv("FIRESTORE_EMULATOR_HOST");
    qunsetenv("GCLOUD_PROJECT");
}

void TestFirestoreConfiguration::sources_data() {
    QTest::addColumn<QByteArray>("cloudJson");
    QTest::addColumn<QByteArray>("emulatorHost");
    QTest::addColumn<QByteArray>("projectEnvironment");
    QTest::addColumn<QString>("projectId");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("problem");

    const QString hosted = QStringLiteral("firestore.googleapis.com:443");
    QTest::newRow("shipped resource alone") << QByteArray() << QByteArray() << QByteArray() << QString() << hosted
                                            << QStringLiteral("no project id is configured");
    QTest::newRow("profile cloud.json") << QByteArray(R"({"projectId": "tivra-prod", "apiKey": "k"})") << QByteArray()
                                        << QByteArray() << QStringLiteral("tivra-prod") << hosted << QString();
    QTest::newRow("hosted service needs an API key") << QByteArray(R"({"projectId": "tivra-prod"})") << QByteArray()
                                                     << QByteArray() << QStringLiteral("tivra-prod") << hosted
                                                     << QStringLiteral("no API key is configured");
    QTest::newRow("emulator needs no API key") << QByteArray(R"({"projectId": "demo-x"})") << QByteArray("127.0.0.1:8085")
                                               << QByteArray() << QStringLiteral("demo-x") << QStringLiteral("127.0.0.1:8085") << QString();
    QTest::newRow("GCLOUD_PROJECT names the project") << QByteArray(R"({"projectId": "demo-x"})") << QByteArray("127.0.0.1:8085")
                                                      << QByteArray("demo-tivra-note") << QStringLiteral("demo-tivra-note")
                                                      << QStringLiteral("127.0.0.1:8085") << QString();
    QTest::newRow("not JSON") << QByteArray("projectId=x") << QByteArray("127.0.0.1:8085") << QByteArray("demo-tivra-note")
                              << QStringLiteral("demo-tivra-note") << QStringLiteral("127.0.0.1:8085") << QStringLiteral("is not a JSON object");
    QTest::newRow("not text") << QByteArray(R"({"projectId": 7})") << QByteArray() << QByteArray() << QString() << hosted
                              << QStringLiteral("\"projectId\" is not a string");
}

void TestFirestoreConfiguration::sources() {
    QFETCH(QByteArray, cloudJson);
    QFETCH(QByteArray, emulatorHost);
    QFETCH(QByteArray, projectEnvironment);
    QFETCH(QString, projectId);
    QFETCH(QString, target);
    QFETCH(QString, problem);

    ProfileFixture profile;
    if (!cloudJson.isEmpty()) {
        QFile file(profile.file(QStringLiteral("cloud.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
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
    QVERIFY2(configuration.problem.contains(problem), qPrintable(configuration.problem));
    if (configuration.isUsable())
        QCOMPARE(configuration.databaseName(), QStringLiteral("projects/%1/databases/(default)").arg(projectId));
}

QTEST_GUILESS_MAIN(TestFirestoreConfiguration)
#include "tst_firestoreconfiguration.moc"

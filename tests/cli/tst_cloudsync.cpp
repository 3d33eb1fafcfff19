// Two machines of one user, each a profile directory driven through tivra-note-cli, syncing
// through the real Cloud Firestore emulator: store commands write to the cloud while cloud sync
// is on, and `sync` takes the other machine's changes over.
#include "common/cloudemulators.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

struct Run {
    int status = -1;
    QList<QJsonObject> lines;
    QString standardError;
};

/// A loopback address where nothing listens: a cloud that cannot be reached.
QString unreachableHost() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
}

/// A Cloud Firestore emulator of this test's own, on a port of its own, that the test stops and
/// starts again (it keeps its documents in memory: each start begins empty).
class OwnFirestoreEmulator {
public:
    OwnFirestoreEmulator() : m_host(unreachableHost()) {}
    ~OwnFirestoreEmulator() { stop(); }

    QString host() const { return m_host; }

    /// Starts the emulator and waits until it answers; false when it does not.
    bool start() {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("java"),
                        {QStringLiteral("-cp"), QString::fromLatin1(emulatorJar),
                         QStringLiteral("com.google.cloud.datastore.emulator.firestore.CloudFirestore"),
                         QStringLiteral("start"), QStringLiteral("--host=127.0.0.1"),
                         QStringLiteral("--port=%1").arg(m_host.section(QLatin1Char(':'), 1)),
                         QStringLiteral("--rules=%1").arg(QStringLiteral(TIVRA_FIRESTORE_RULES))});
        if (!m_process.waitForStarted())
            return false;
        const QUrl url(QStringLiteral("http://%1/").arg(m_host));
        for (int attempt = 0; attempt < 900; ++attempt) {
            if (CloudEmulators::send("GET", url, {}).first == 200)
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(100);
        }
        return false;
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    static constexpr const char* emulatorJar =
        "/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud-firestore-emulator.jar";
    QString m_host;
    QProcess m_process;
};

/// Deletes every document of `collection` as the database's owner would (bypassing the rules),
/// leaving the local stores as they are; true on success.
bool deleteCloudDocuments(const QString& collection) {
    const auto [status, body] = CloudEmulators::asFirestoreOwner("GET", collection, {});
    if (status != 200)
        return false;
    const QString root = QStringLiteral("projects/%1/databases/(default)/documents/")
                             .arg(QLatin1String(CloudEmulators::project));
    for (const QJsonValue& document :
         QJsonDocument::fromJson(body).object().value(QStringLiteral("documents")).toArray()) {
        const QString name = document.toObject().value(QStringLiteral("name")).toString();
        if (!name.startsWith(root) ||
            CloudEmulators::asFirestoreOwner("DELETE", name.mid(root.size()), {}).first != 200)
            return false;
    }
    return true;
}

/// Writes `text` as UTF-8 into `path`; true on success.
bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

/// One machine: a profile directory with the user's settings.
struct Machine {
    QTemporaryDir home;
    QString token;
    /// Where this machine's traffic to the Firestore emulator goes; empty: the test run's emulator.
    QString firestoreHost;
    /// How long a store command waits for the cloud's acknowledgement, in milliseconds; 0: as long
    /// as the program waits by default. Shortened while the cloud is out of reach, where the
    /// wait can only run out.
    int acknowledgementWaitMs = 0;

    /// The cloud is out of reach: at `host`, or at an address where nothing listens.
    void goOffline(const QString& host = unreachableHost()) {
        firestoreHost = host;
        acknowledgementWaitMs = 300;
    }
    /// The cloud is back: at `host`, or the test run's emulator.
    void goOnline(const QString& host = QString()) {
        firestoreHost = host;
        acknowledgementWaitMs = 0;
    }

    /// Writes the user's identifier and the sync switch into the profile's settings.
    void signIn(const CloudEmulators::Account& account, bool cloudSyncActive) {
        QSettings settings(home.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("userID"), account.uid);
        settings.setValue(QStringLiteral("cloudSyncActive"), cloudSyncActive);
        settings.sync();
        token = account.idToken;
    }

    Run cli(const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TIVRA_NOTE_HOME"), home.path());
        environment.insert(QStringLiteral("TIVRA_NOTE_EMULATOR_ID_TOKEN"), token);
        if (!firestoreHost.isEmpty())
            environment.insert(QStringLiteral("FIRESTORE_EMULATOR_HOST"), firestoreHost);
        if (acknowledgementWaitMs > 0)
            environment.insert(QStringLiteral("TIVRA_NOTE_TEST_ACKNOWLEDGEMENT_WAIT_MS"),
                               QString::number(acknowledgementWaitMs));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TIVRA_NOTE_CLI), arguments);
        Run run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            run.standardError = QStringLiteral("timed out");
            return run;
        }
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.standardError = QString::fromUtf8(process.readAllStandardError());
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty())
                run.lines << QJsonDocument::fromJson(line).object();
        }
        return run;
    }

    /// Starts `sync --seconds SECONDS` and waits until its first deliveries are applied.
    std::unique_ptr<QProcess> startSync(const QString& seconds = QStringLiteral("60")) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TIVRA_NOTE_HOME"), home.path());
        environment.insert(QStringLiteral("TIVRA_NOTE_EMULATOR_ID_TOKEN"), token);
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(TIVRA_NOTE_CLI),
                       {QStringLiteral("sync"), QStringLiteral("--seconds"), seconds});
        QByteArray output;
        for (int waited = 0; waited < 30000 && !output.contains("\"current\""); waited += 20) {
            process->waitForReadyRead(20);
            output += process->readAllStandardOutput();
        }
        return output.contains("\"current\"") ? std::move(process) : nullptr;
    }

    /// What the last listener's first delivery of `store` ("NotesFSManager", "FolderFSManager")
    /// cost, as the log tells it: "documents N, opened N, known from before N".
    QString firstDeliveryCost(const QString& store) const {
        QFile log(home.filePath(QStringLiteral("tivra-note.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QString marker = store + QStringLiteral(" >>> The listener's first delivery: ");
        QString cost;
        for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n')))
            if (line.contains(marker))
                cost = line.section(marker, 1);
        return cost;
    }

    /// The lines of the log that hold `text`.
    QStringList logLines(const QString& text) const {
        QFile log(home.filePath(QStringLiteral("tivra-note.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n')))
            if (line.contains(text))
                lines << line;
        return lines;
    }

    /// The stored records of `listCommand` ("folders" or "notes") by id.
    QMap<QString, QJsonObject> records(const QString& listCommand) const {
        QMap<QString, QJsonObject> byId;
        const Run run = cli({listCommand});
        for (const QJsonObject& record : run.lines)
            byId.insert(record.value(QStringLiteral("id")).toString(), record);
        return byId;
    }
};

} // namespace

class TestCloudSync : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void changesOnOneMachineReachTheOther();
    void ownWritesComeBackWithoutDuplicates();
    void changesMadeWhileAwayArriveAtNextSync();
    void nextStartOpensOnlyWhatChanged();
    void changesMadeWhileSyncWasOffAreSentWhenItIsOn();
    void writesTheCloudDoesNotAcknowledgeStayQueued();
    void noteWrittenWhileTheCloudIsDownReachesTheOtherMachine();
    void offlineEditOfASyncedNoteIsSentLater();
    void syncNeedsAUser();
    void withoutAccountChangesStayLocal();
    void longSyncIsNotCutShort();
    void noteDeletedElsewhereIsKeptAndRestoredEverywhere();
    void noteOfAFolderNotHereYetShowsInQuickNotes();
    void deliveredMarkupPastTheBoundsKeepsTheNote();

private:
    CloudEmulators::Account m_account;
    std::unique_ptr<Machine> m_a;
    std::unique_ptr<Machine> m_b;
};

void TestCloudSync::initTestCase() {
    const QString problem = CloudEmulators::load();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    m_account = CloudEmulators::signUp(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                           QStringLiteral("@sync.test"),
                                       QStringLiteral("secret-3"));
    QVERIFY(!m_account.uid.isEmpty());
}

void TestCloudSync::init() {
    QVERIFY(CloudEmulators::wipeFirestore());
    m_a = std::make_unique<Machine>();
    m_b = std::make_unique<Machine>();
    m_a->signIn(m_account, true);
    m_b->signIn(m_account, true);
}

void TestCloudSync::changesOnOneMachineReachTheOther() {
    // A folder created on A appears on B with its name.
    Run run = m_a->cli({QStringLiteral("add-folder"), QStringLiteral("Work ✓")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QString folderId = run.lines.value(0).value(QStringLiteral("id")).toString();
    run = m_b->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(m_b->records(QStringLiteral("folders")).value(folderId).value(QStringLiteral("name")).toString(),
             QStringLiteral("Work ✓"));

    // A rename on A reaches B while B listens.
    auto listening = m_b->startSync();
    QVERIFY(listening);
    run = m_a->cli({QStringLiteral("rename-folder"), folderId, QStringLiteral("Projects")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_b->records(QStringLiteral("folders")).value(folderId).value(QStringLiteral("name")).toString(),
        QStringLiteral("Projects"), 20000);

    // A note's content written on A reaches B.
    QTemporaryDir scratch;
    const QString contentFile = scratch.filePath(QStringLiteral("content.html"));
    QFile file(contentFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<div><b>Agenda</b>: budget, hiring 🚀</div>").toUtf8());
    file.close();
    run = m_a->cli({QStringLiteral("add-note"), QStringLiteral("Meeting"), QStringLiteral("--folder"),
                    folderId, QStringLiteral("--content-file"), contentFile});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QString noteId = run.lines.value(0).value(QStringLiteral("id")).toString();
    QTRY_COMPARE_WITH_TIMEOUT(
        m_b->records(QStringLiteral("notes")).value(noteId).value(QStringLiteral("content")).toString(),
        QStringLiteral("<div><b>Agenda</b>: budget, hiring 🚀</div>"), 20000);
    const QJsonObject note = m_b->records(QStringLiteral("notes")).value(noteId);
    QCOMPARE(note.value(QStringLiteral("title")).toString(), QStringLiteral("Meeting"));
    QCOMPARE(note.value(QStringLiteral("content")).toString(),
             QStringLiteral("<div><b>Agenda</b>: budget, hiring 🚀</div>"));
    QCOMPARE(note.value(QStringLiteral("folderId")).toString(), folderId);

    // Deletes on A reach B while B listens.
    QVERIFY(m_a->cli({QStringLiteral("delete-note"), noteId}).status == 0);
    QVERIFY(m_a->cli({QStringLiteral("delete-folder"), folderId}).status == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_b->records(QStringLiteral("folders")).contains(folderId), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_b->records(QStringLiteral("notes")).contains(noteId), 20000);
    listening->terminate();
    QVERIFY(listening->waitForFinished(10000));
}

void TestCloudSync::ownWritesComeBackWithoutDuplicates() {
    Run run = m_a->cli({QStringLiteral("add-folder"), QStringLiteral("Home")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    run = m_a->cli({QStringLiteral("add-note"), QStringLiteral("Chores")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    // Twice: the first run takes over the echo, the second finds it already there.
    for (int round = 0; round < 2; ++round) {
        run = m_a->cli({QStringLiteral("sync")});
        QVERIFY2(run.status == 0, qPrintable(run.standardError));
        QCOMPARE(m_a->cli({QStringLiteral("folders")}).lines.size(), 1);
        QCOMPARE(m_a->cli({QStringLiteral("notes")}).lines.size(), 1);
    }
    // A timed run ends after its time, with the same result.
    run = m_a->cli({QStringLiteral("sync"), QStringLiteral("--seconds"), QStringLiteral("2")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(m_a->cli({QStringLiteral("folders")}).lines.size(), 1);
}

void TestCloudSync::changesMadeWhileAwayArriveAtNextSync() {
    QTemporaryDir scratch;
    const QString contentFile = scratch.filePath(QStringLiteral("content.html"));
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>first draft</p>")));
    Run run = m_a->cli({QStringLiteral("add-folder"), QStringLiteral("Drafts")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QString folderId = run.lines.value(0).value(QStringLiteral("id")).toString();
    run = m_a->cli({QStringLiteral("add-note"), QStringLiteral("Letter"), QStringLiteral("--folder"),
                    folderId, QStringLiteral("--content-file"), contentFile});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QString noteId = run.lines.value(0).value(QStringLiteral("id")).toString();
    run = m_b->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(m_b->records(QStringLiteral("notes")).value(noteId).value(QStringLiteral("content")).toString(),
             QStringLiteral("<p>first draft</p>"));

    // B keeps a folder of its own that never reached the cloud (made while its cloud sync was off).
    m_b->signIn(m_account, false);
    run = m_b->cli({QStringLiteral("add-folder"), QStringLiteral("Only here")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QString localOnlyId = run.lines.value(0).value(QStringLiteral("id")).toString();
    m_b->signIn(m_account, true);

    // While B is not running, A renames the folder and rewrites the note.
    QVERIFY(m_a->cli({QStringLiteral("rename-folder"), folderId, QStringLiteral("Letters")}).status == 0);
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>final version ✉️</p>")));
    QVERIFY(m_a->cli({QStringLiteral("set-content"), noteId, contentFile}).status == 0);

    // B's next start lists both documents as already known, and takes over what changed.
    run = m_b->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QMap<QString, QJsonObject> folders = m_b->records(QStringLiteral("folders"));
    QCOMPARE(folders.size(), 2);
    QCOMPARE(folders.value(folderId).value(QStringLiteral("name")).toString(), QStringLiteral("Letters"));
    QCOMPARE(folders.value(localOnlyId).value(QStringLiteral("name")).toString(),
             QStringLiteral("Only here"));
    const QMap<QString, QJsonObject> notes = m_b->records(QStringLiteral("notes"));
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.value(noteId).value(QStringLiteral("content")).toString(),
             QStringLiteral("<p>final version ✉️</p>"));
    QCOMPARE(notes.value(noteId).value(QStringLiteral("title")).toString(), QStringLiteral("Letter"));
    QCOMPARE(notes.value(noteId).value(QStringLiteral("folderId")).toString(), folderId);

    // With cloud sync off, an edit that stays on B is not replaced by the cloud's older content.
    m_b->signIn(m_account, false);
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>kept on B</p>")));
    QVERIFY(m_b->cli({QStringLiteral("set-content"), noteId, contentFile}).status == 0);
    run = m_b->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(m_b->records(QStringLiteral("notes")).value(noteId).value(QStringLiteral("content")).toString(),
             QStringLiteral("<p>kept on B</p>"));
}

void TestCloudSync::nextStartOpensOnlyWhatChanged() {
    // Every start's listeners list every document again; opening one costs two key derivations
    // per sealed field, so only those that changed since are opened, and a machine knows the
    // documents it wrote itself.
    QTemporaryDir scratch;
    const QString contentFile = scratch.filePath(QStringLiteral("content.html"));
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>one</p>")));
    Run run = m_a->cli({QStringLiteral("add-folder"), QStringLiteral("Trips")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QString folderId = run.lines.value(0).value(QStringLiteral("id")).toString();
    run = m_a->cli({QStringLiteral("add-note"), QStringLiteral("One"), QStringLiteral("--folder"), folderId,
                    QStringLiteral("--content-file"), contentFile});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QString noteId = run.lines.value(0).value(QStringLiteral("id")).toString();
    QVERIFY(m_a->cli({QStringLiteral("add-note"), QStringLiteral("Two"), QStringLiteral("--content-file"),
                      contentFile})
                .status == 0);

    const QString notes = QStringLiteral("NotesFSManager");
    const QString folders = QStringLiteral("FolderFSManager");
    QVERIFY(m_b->cli({QStringLiteral("sync")}).status == 0);
    QCOMPARE(m_b->firstDeliveryCost(notes), QStringLiteral("documents 2, opened 2, known from before 0"));
    QCOMPARE(m_b->firstDeliveryCost(folders), QStringLiteral("documents 1, opened 1, known from before 0"));
    QVERIFY(m_b->cli({QStringLiteral("sync")}).status == 0);
    QCOMPARE(m_b->firstDeliveryCost(notes), QStringLiteral("documents 2, opened 0, known from before 2"));
    QCOMPARE(m_b->firstDeliveryCost(folders), QStringLiteral("documents 1, opened 0, known from before 1"));

    // A rewrites one note while B is away: B's next start opens that one only, and takes it over.
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>one, rewritten</p>")));
    QVERIFY(m_a->cli({QStringLiteral("set-content"), noteId, contentFile}).status == 0);
    QVERIFY(m_b->cli({QStringLiteral("sync")}).status == 0);
    QCOMPARE(m_b->firstDeliveryCost(notes), QStringLiteral("documents 2, opened 1, known from before 1"));
    QCOMPARE(m_b->records(QStringLiteral("notes")).value(noteId).value(QStringLiteral("content")).toString(),
             QStringLiteral("<p>one, rewritten</p>"));

    // A wrote every document itself.
    QVERIFY(m_a->cli({QStringLiteral("sync")}).status == 0);
    QCOMPARE(m_a->firstDeliveryCost(notes), QStringLiteral("documents 2, opened 0, known from before 2"));
    QCOMPARE(m_a->firstDeliveryCost(folders), QStringLiteral("documents 1, opened 0, known from before 1"));
}

void TestCloudSync::changesMadeWhileSyncWasOffAreSentWhenItIsOn() {
    QTemporaryDir scratch;
    const QString contentFile = scratch.filePath(QStringLiteral("content.html"));
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>v1</p>")));
    Run run = m_a->cli({QStringLiteral("add-folder"), QStringLiteral("Plans")});
    const QString folderId = run.lines.value(0).value(QStringLiteral("id")).toString();
    run = m_a->cli(
        {QStringLiteral("add-note"), QStringLiteral("Diary"), QStringLiteral("--content-file"), contentFile});
    const QString diaryId = run.lines.value(0).value(QStringLiteral("id")).toString();
    run = m_a->cli({QStringLiteral("add-note"), QStringLiteral("Scratch")});
    const QString scratchId = run.lines.value(0).value(QStringLiteral("id")).toString();
    QVERIFY(m_a->cli({QStringLiteral("sync")}).status == 0);
    QVERIFY(m_b->cli({QStringLiteral("sync")}).status == 0);
    QCOMPARE(m_b->records(QStringLiteral("notes")).size(), 2);

    // With sync off on A: an edit, a rename and a deletion.
    m_a->signIn(m_account, false);
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>v2, written with sync off</p>")));
    QVERIFY(m_a->cli({QStringLiteral("set-content"), diaryId, contentFile}).status == 0);
    QVERIFY(m_a->cli({QStringLiteral("rename-folder"), folderId, QStringLiteral("Plans 2027")}).status == 0);
    QVERIFY(m_a->cli({QStringLiteral("delete-note"), scratchId}).status == 0);

    // Sync on again: A's next start neither reverts nor brings back anything, and sends it all to
    // B, which is listening.
    auto listening = m_b->startSync();
    QVERIFY(listening);
    m_a->signIn(m_account, true);
    run = m_a->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QMap<QString, QJsonObject> notes = m_a->records(QStringLiteral("notes"));
    QCOMPARE(notes.keys(), QStringList{diaryId});
    QCOMPARE(notes.value(diaryId).value(QStringLiteral("content")).toString(),
             QStringLiteral("<p>v2, written with sync off</p>"));
    QCOMPARE(m_a->records(QStringLiteral("folders")).value(folderId).value(QStringLiteral("name")).toString(),
             QStringLiteral("Plans 2027"));
    QTRY_COMPARE_WITH_TIMEOUT(m_b->records(QStringLiteral("notes")).keys(), QStringList{diaryId}, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_b->records(QStringLiteral("notes")).value(diaryId).value(QStringLiteral("content")).toString(),
        QStringLiteral("<p>v2, written with sync off</p>"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_b->records(QStringLiteral("folders")).value(folderId).value(QStringLiteral("name")).toString(),
        QStringLiteral("Plans 2027"), 20000);
    listening->terminate();
    QVERIFY(listening->waitForFinished(10000));
}

void TestCloudSync::writesTheCloudDoesNotAcknowledgeStayQueued() {
    QTemporaryDir scratch;
    const QString contentFile = scratch.filePath(QStringLiteral("content.html"));
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>written offline</p>")));

    // With the cloud out of reach, each command ends once its writes are queued on disk.
    m_a->goOffline();
    Run run = m_a->cli({QStringLiteral("add-folder"), QStringLiteral("Trip")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QVERIFY2(run.standardError.contains(QStringLiteral("queued")), qPrintable(run.standardError));
    const QString folderId = run.lines.value(0).value(QStringLiteral("id")).toString();
    // Later runs find what earlier ones queued: a rename and a second write within one command.
    run = m_a->cli({QStringLiteral("rename-folder"), folderId, QStringLiteral("Trip to Lisbon")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QVERIFY2(run.standardError.contains(QStringLiteral("queued")), qPrintable(run.standardError));
    run = m_a->cli({QStringLiteral("add-note"), QStringLiteral("Hotels"), QStringLiteral("--folder"),
                    folderId, QStringLiteral("--content-file"), contentFile});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(run.standardError.count(QStringLiteral("queued")), 1);
    const QString noteId = run.lines.value(0).value(QStringLiteral("id")).toString();
    QVERIFY(QFile::exists(m_a->home.filePath(QStringLiteral("cloud_pending.sqlite"))));
    QCOMPARE(m_a->records(QStringLiteral("folders")).value(folderId).value(QStringLiteral("name")).toString(),
             QStringLiteral("Trip to Lisbon"));

    // Back in reach: `sync` ends only once the server has taken every queued write, so the other
    // machine finds them all at once.
    m_a->goOnline();
    run = m_a->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    run = m_b->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(m_b->records(QStringLiteral("folders")).value(folderId).value(QStringLiteral("name")).toString(),
             QStringLiteral("Trip to Lisbon"));
    const QJsonObject note = m_b->records(QStringLiteral("notes")).value(noteId);
    QCOMPARE(note.value(QStringLiteral("title")).toString(), QStringLiteral("Hotels"));
    QCOMPARE(note.value(QStringLiteral("content")).toString(), QStringLiteral("<p>written offline</p>"));

    // Acknowledged writes end their command without a word about a queue.
    run = m_a->cli({QStringLiteral("delete-note"), noteId});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QVERIFY2(!run.standardError.contains(QStringLiteral("queued")), qPrintable(run.standardError));
}

void TestCloudSync::noteWrittenWhileTheCloudIsDownReachesTheOtherMachine() {
    OwnFirestoreEmulator emulator;
    m_a->firestoreHost = emulator.host();
    m_b->firestoreHost = emulator.host();
    QVERIFY2(emulator.start(), "the test's own Firestore emulator did not start");
    Run run = m_a->cli({QStringLiteral("add-note"), QStringLiteral("Before")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    // The cloud holds it (a fresh emulator may answer the first calls slowly).
    run = m_a->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));

    // With the emulator stopped, a note written on A is kept: stored, listed, queued for the cloud.
    emulator.stop();
    m_a->goOffline(emulator.host());
    QTemporaryDir scratch;
    const QString contentFile = scratch.filePath(QStringLiteral("content.html"));
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>an idea on the train 🚆</p>")));
    run = m_a->cli({QStringLiteral("add-note"), QStringLiteral("Offline idea"),
                    QStringLiteral("--content-file"), contentFile});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QVERIFY2(run.standardError.contains(QStringLiteral("queued")), qPrintable(run.standardError));
    const QString noteId = run.lines.value(0).value(QStringLiteral("id")).toString();
    QCOMPARE(m_a->records(QStringLiteral("notes")).value(noteId).value(QStringLiteral("content")).toString(),
             QStringLiteral("<p>an idea on the train 🚆</p>"));

    // The emulator is back (empty: it kept nothing): A's next sync sends the note, and B gets it.
    QVERIFY2(emulator.start(), "the test's own Firestore emulator did not start again");
    m_a->goOnline(emulator.host());
    run = m_a->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    run = m_b->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QMap<QString, QJsonObject> notes = m_b->records(QStringLiteral("notes"));
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.value(noteId).value(QStringLiteral("title")).toString(), QStringLiteral("Offline idea"));
    QCOMPARE(notes.value(noteId).value(QStringLiteral("content")).toString(),
             QStringLiteral("<p>an idea on the train 🚆</p>"));
    QCOMPARE(m_a->records(QStringLiteral("notes")).size(), 2);
}

void TestCloudSync::offlineEditOfASyncedNoteIsSentLater() {
    QTemporaryDir scratch;
    const QString contentFile = scratch.filePath(QStringLiteral("content.html"));
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>agenda</p>")));
    Run run = m_a->cli({QStringLiteral("add-note"), QStringLiteral("Meeting"),
                        QStringLiteral("--content-file"), contentFile});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QString noteId = run.lines.value(0).value(QStringLiteral("id")).toString();
    QVERIFY(m_a->cli({QStringLiteral("add-note"), QStringLiteral("Other")}).status == 0);
    // A has seen both documents come back from the cloud; B has them too.
    QVERIFY(m_a->cli({QStringLiteral("sync")}).status == 0);
    QVERIFY(m_b->cli({QStringLiteral("sync")}).status == 0);

    // Out of reach, a later run of A edits the note: the write is queued for its own document.
    m_a->goOffline();
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>agenda and minutes</p>")));
    run = m_a->cli({QStringLiteral("set-content"), noteId, contentFile});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QVERIFY2(run.standardError.contains(QStringLiteral("queued")), qPrintable(run.standardError));

    // Back online, A's start neither loses its edit to the cloud's older copy nor skips sending it.
    m_a->goOnline();
    QVERIFY(m_a->cli({QStringLiteral("sync")}).status == 0);
    QCOMPARE(m_a->records(QStringLiteral("notes")).value(noteId).value(QStringLiteral("content")).toString(),
             QStringLiteral("<p>agenda and minutes</p>"));
    QVERIFY(m_b->cli({QStringLiteral("sync")}).status == 0);
    const QMap<QString, QJsonObject> notes = m_b->records(QStringLiteral("notes"));
    QCOMPARE(notes.size(), 2);
    QCOMPARE(notes.value(noteId).value(QStringLiteral("content")).toString(),
             QStringLiteral("<p>agenda and minutes</p>"));
    for (const QJsonObject& note : notes)
        if (note.value(QStringLiteral("id")).toString() != noteId)
            QCOMPARE(note.value(QStringLiteral("content")).toString(), QString());
}

void TestCloudSync::syncNeedsAUser() {
    Machine signedOut;
    const Run run = signedOut.cli({QStringLiteral("sync")});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.standardError.contains(QStringLiteral("signed in")), qPrintable(run.standardError));
    const Run badUsage =
        m_a->cli({QStringLiteral("sync"), QStringLiteral("--seconds"), QStringLiteral("soon")});
    QCOMPARE(badUsage.status, 1);
    QVERIFY(badUsage.standardError.contains(QStringLiteral("usage")));
}

void TestCloudSync::longSyncIsNotCutShort() {
    // 4,294,968 seconds in milliseconds wraps 32 bits to under a second.
    auto sync = m_a->startSync(QStringLiteral("4294968"));
    QVERIFY(sync);
    QVERIFY(!sync->waitForFinished(2500));
    sync->kill();
    sync->waitForFinished();
}

void TestCloudSync::withoutAccountChangesStayLocal() {
    // A profile without an account whose settings still say "on" (written before sync needed
    // one) keeps its changes local: stored and listed, nothing sent.
    Machine signedOut;
    {
        QSettings settings(signedOut.home.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("cloudSyncActive"), true);
    }
    const Run run = signedOut.cli({QStringLiteral("add-folder"), QStringLiteral("Offline")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(signedOut.cli({QStringLiteral("folders")}).lines.size(), 1);
    QVERIFY(m_b->cli({QStringLiteral("sync")}).status == 0);
    QCOMPARE(m_b->cli({QStringLiteral("folders")}).lines.size(), 0);
}

void TestCloudSync::noteDeletedElsewhereIsKeptAndRestoredEverywhere() {
    QTemporaryDir scratch;
    const QString contentFile = scratch.filePath(QStringLiteral("content.html"));
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>Call the <b>plumber</b></p>")));
    Run run = m_a->cli({QStringLiteral("add-note"), QStringLiteral("Chores"),
                        QStringLiteral("--content-file"), contentFile});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QJsonObject note = run.lines.value(0);
    note.insert(QStringLiteral("userId"), QString());
    const QString noteId = note.value(QStringLiteral("id")).toString();
    run = m_b->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(m_b->records(QStringLiteral("notes")).value(noteId), note);

    // Deleted on A while B listens: B's listener removes it, and B keeps it in Recently Deleted.
    auto listening = m_b->startSync();
    QVERIFY(listening);
    QVERIFY(m_a->cli({QStringLiteral("delete-note"), noteId}).status == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_b->records(QStringLiteral("notes")).contains(noteId), 20000);
    listening->terminate();
    QVERIFY(listening->waitForFinished(10000));
    QJsonObject kept = m_b->records(QStringLiteral("trash")).value(noteId);
    QVERIFY(!kept.take(QStringLiteral("deletedDate")).toString().isEmpty());
    QCOMPARE(kept, note);

    // Restored on B with sync on: a new document, which brings it back on A too, and out of A's
    // Recently Deleted.
    QCOMPARE(m_a->records(QStringLiteral("trash")).size(), 1);
    run = m_b->cli({QStringLiteral("restore"), noteId});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(run.lines.value(0), note);
    // Ends once every pending change is acknowledged (the restore's, should the command's own
    // wait have been too short).
    run = m_b->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    run = m_a->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(m_a->records(QStringLiteral("notes")).value(noteId), note);
    QVERIFY(m_a->records(QStringLiteral("trash")).isEmpty());
    QCOMPARE(m_b->records(QStringLiteral("notes")).value(noteId), note);
}

void TestCloudSync::deliveredMarkupPastTheBoundsKeepsTheNote() {
    // A note synced to both machines.
    QTemporaryDir scratch;
    const QString contentFile = scratch.filePath(QStringLiteral("content.html"));
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>as it was</p>")));
    Run run = m_a->cli(
        {QStringLiteral("add-note"), QStringLiteral("Deep"), QStringLiteral("--content-file"), contentFile});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QString noteId = run.lines.value(0).value(QStringLiteral("id")).toString();
    run = m_b->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(m_b->records(QStringLiteral("notes")).value(noteId).value(QStringLiteral("content")).toString(),
             QStringLiteral("<p>as it was</p>"));

    // Anyone holding the account replaces its content with <span> nested 20,000 deep, sealed as
    // any content is (within the cloud's size rules).
    const QByteArray deep =
        QByteArray("<span>").repeated(20000) + "secret words" + QByteArray("</span>").repeated(20000);
    QProcess seal;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TIVRA_NOTE_PASSWORD"), m_account.uid);
    seal.setProcessEnvironment(environment);
    seal.start(QStringLiteral(TIVRA_NOTE_CLI), {QStringLiteral("seal")});
    seal.write(deep);
    seal.closeWriteChannel();
    QVERIFY(seal.waitForFinished(20000));
    QCOMPARE(seal.exitCode(), 0);
    const QString sealed = QString::fromLatin1(seal.readAllStandardOutput().trimmed());
    const auto [listed, list] =
        CloudEmulators::asFirestoreOwner("GET", QStringLiteral("NotesCollection"), {});
    QCOMPARE(listed, 200);
    const QJsonArray documents =
        QJsonDocument::fromJson(list).object().value(QStringLiteral("documents")).toArray();
    QCOMPARE(documents.size(), 1);
    const QString documentPath = documents.first()
                                     .toObject()
                                     .value(QStringLiteral("name"))
                                     .toString()
                                     .section(QStringLiteral("/documents/"), 1);
    const QJsonObject patch{
        {QStringLiteral("fields"),
         QJsonObject{{QStringLiteral("content"), QJsonObject{{QStringLiteral("stringValue"), sealed}}}}}};
    const auto [patched, answer] = CloudEmulators::asFirestoreOwner(
        "PATCH", documentPath + QStringLiteral("?updateMask.fieldPaths=content"),
        QJsonDocument(patch).toJson(QJsonDocument::Compact));
    QVERIFY2(patched == 200, answer.constData());

    // Every sync on B (every start) survives it, keeps the note as it was and says so in one line
    // naming the document, without its text.
    const QString refusal =
        QStringLiteral("Document %1 is not taken over: its \"content\" is refused: the HTML "
                       "nests elements more than 490 deep")
            .arg(documentPath);
    for (int start = 1; start <= 2; ++start) {
        run = m_b->cli({QStringLiteral("sync")});
        QVERIFY2(run.status == 0, qPrintable(run.standardError));
        QCOMPARE(
            m_b->records(QStringLiteral("notes")).value(noteId).value(QStringLiteral("content")).toString(),
            QStringLiteral("<p>as it was</p>"));
        QCOMPARE(m_b->logLines(refusal).size(), start);
        QCOMPARE(m_b->logLines(QStringLiteral("secret words")).size(), 0);
        QCOMPARE(m_b->logLines(QStringLiteral("<span>")).size(), 0);
    }
    // A machine listening when it arrives, too.
    auto listening = m_b->startSync();
    QVERIFY(listening);
    QVERIFY(writeFile(contentFile, QStringLiteral("<p>changed on A</p>")));
    run = m_a->cli({QStringLiteral("set-content"), noteId, contentFile});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_b->records(QStringLiteral("notes")).value(noteId).value(QStringLiteral("content")).toString(),
        QStringLiteral("<p>changed on A</p>"), 20000);
    QCOMPARE(listening->state(), QProcess::Running);
    listening->terminate();
    QVERIFY(listening->waitForFinished(10000));
}

QTEST_MAIN(TestCloudSync)
void TestCloudSync::noteOfAFolderNotHereYetShowsInQuickNotes() {
    // B gets a note whose folder's document is not there (gone from the cloud, or not come yet):
    // the note is listed under Quick Notes with its folderId, until the folder arrives.
    Run run = m_a->cli({QStringLiteral("add-folder"), QStringLiteral("Trips")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QString folderId = run.lines.value(0).value(QStringLiteral("id")).toString();
    run = m_a->cli(
        {QStringLiteral("add-note"), QStringLiteral("Packing"), QStringLiteral("--folder"), folderId});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    const QString noteId = run.lines.value(0).value(QStringLiteral("id")).toString();
    QVERIFY(deleteCloudDocuments(QStringLiteral("FolderCollection")));

    run = m_b->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QVERIFY(m_b->records(QStringLiteral("folders")).isEmpty());
    Run quick =
        m_b->cli({QStringLiteral("notes"), QStringLiteral("--folder"), QStringLiteral("quick_notes")});
    QCOMPARE(quick.lines.size(), 1);
    QCOMPARE(quick.lines.first().value(QStringLiteral("id")).toString(), noteId);
    QCOMPARE(quick.lines.first().value(QStringLiteral("folderId")).toString(), folderId);

    // A renames the folder: its document is written again and reaches B, with the note in it.
    run = m_a->cli({QStringLiteral("rename-folder"), folderId, QStringLiteral("Trips 2025")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    run = m_b->cli({QStringLiteral("sync")});
    QVERIFY2(run.status == 0, qPrintable(run.standardError));
    QCOMPARE(m_b->records(QStringLiteral("folders")).value(folderId).value(QStringLiteral("name")).toString(),
             QStringLiteral("Trips 2025"));
    QVERIFY(m_b->cli({QStringLiteral("notes"), QStringLiteral("--folder"), QStringLiteral("quick_notes")})
                .lines.isEmpty());
    QCOMPARE(m_b->cli({QStringLiteral("notes"), QStringLiteral("--folder"), folderId}).lines.size(), 1);
}

#include "tst_cloudsync.moc"

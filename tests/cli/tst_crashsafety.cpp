// Crash safety: tivra-note-cli writes (adds with content, content updates, deletes) killed with
// SIGKILL at random moments, many times over one profile. Afterwards the store opens, passes
// integrity_check and holds every write whose success was reported before the kill; the same for
// the queue of cloud writes waiting for a server that does not answer.
#include "common/cloudemulators.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <sqlite3.h>
#include <thread>

namespace {

/// What a note may hold after the runs: the contents a reported or killed write can have left.
struct Expected {
    QSet<QString> contents; // acceptable contents
    bool mayBeDeleted = false;
    bool mustBeDeleted = false;
};

/// The first line of SQLite's integrity check of `db` ("ok" when the file is sound).
QByteArray integrityCheck(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    QByteArray first;
    if (sqlite3_step(statement) == SQLITE_ROW)
        first = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return first;
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void killedWritesLoseNothingReported();
    void killedQueuedCloudWritesLoseNothingReported();

private:
    /// How long one write of the tool takes when left alone, in microseconds (the middle one of
    /// three, on a profile of their own with the extra environment of the runs and, when given, a
    /// copy of the settings file `settings`).
    qint64 runLife(const QString& settings = {});
    /// Runs the tool, kills it after `killAfter` unless it ended before; its JSON output when it
    /// ended by itself with status 0.
    std::optional<QJsonObject> run(const QStringList& arguments, std::chrono::microseconds killAfter);
    QTemporaryDir m_home;
    QProcessEnvironment m_cloud; // extra environment of the runs
};

std::optional<QJsonObject> TestCrashSafety::run(const QStringList& arguments,
                                                std::chrono::microseconds killAfter) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", m_home.path());
    for (const QString& name : m_cloud.keys())
        environment.insert(name, m_cloud.value(name));
    process.setProcessEnvironment(environment);
    process.start(TIVRA_NOTE_CLI, arguments);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    std::this_thread::sleep_for(killAfter); // the random moment of the crash
    if (process.state() != QProcess::NotRunning)
        ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished(20000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QJsonDocument::fromJson(process.readAllStandardOutput().split('\n').first()).object();
}

qint64 TestCrashSafety::runLife(const QString& settings) {
    QTemporaryDir home;
    if (!settings.isEmpty())
        QFile::copy(settings, home.filePath("settings.ini"));
    QList<qint64> lives;
    for (int i = 0; i < 3; ++i) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : m_cloud.keys())
            environment.insert(name, m_cloud.value(name));
        environment.insert("TIVRA_NOTE_HOME", home.path());
        process.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        process.start(TIVRA_NOTE_CLI, {"add-note", QStringLiteral("timed %1").arg(i)});
        process.waitForFinished(20000);
        lives << clock.nsecsElapsed() / 1000;
    }
    std::sort(lives.begin(), lives.end());
    return lives.at(1);
}

void TestCrashSafety::killedWritesLoseNothingReported() {
    auto* random = QRandomGenerator::global();
    const quint32 seed = random->generate();
    qInfo("seed %u", seed);
    QRandomGenerator pick(seed);
    QMap<QString, Expected> notes; // by id: notes whose add was reported
    int unreportedAdds = 0;
    int reported = 0;
    int killed = 0;
    const QString contentFile = m_home.filePath("content.html");
    // A run's whole life, timed on one left alone (about 40 ms on an idle machine, several times
    // that on a busy one): the kill moments spread over it, some after its end. A run still going
    // past that life shows the machine has slowed down since: the life grows to match.
    quint32 lifeUs = quint32(qMax<qint64>(40000, runLife()));
    qInfo("a run takes %u us here", lifeUs);

    for (int round = 0; round < 150; ++round) {
        const auto killAfter = std::chrono::microseconds(pick.bounded(lifeUs * 3 / 2));
        const int killedBefore = killed;
        auto longerLife = qScopeGuard([&] {
            if (killed > killedBefore && quint32(killAfter.count()) > lifeUs)
                lifeUs = quint32(killAfter.count()) * 5 / 4;
        });
        const QString content =
            QStringLiteral("<div>round %1 %2</div>").arg(round).arg(QString(int(pick.bounded(3000)), u'x'));
        QFile file(contentFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
        file.close();

        const QStringList ids = notes.keys();
        const int action = ids.isEmpty() ? 0 : int(pick.bounded(3));
        if (action == 0) {
            const auto output = run(
                {"add-note", QStringLiteral("note %1").arg(round), "--content-file", contentFile}, killAfter);
            if (output) {
                notes.insert(output->value("id").toString(), Expected{{content}, false, false});
                ++reported;
            } else {
                ++unreportedAdds;
                ++killed;
            }
        } else {
            const QString id = ids.at(int(pick.bounded(ids.size())));
            Expected& expected = notes[id];
            if (expected.mustBeDeleted)
                continue;
            const bool update = action == 1;
            const auto output = update ? run({"set-content", id, contentFile}, killAfter)
                                       : run({"delete-note", id}, killAfter);
            if (output) {
                ++reported;
                if (update)
                    expected.contents = {content};
                else
                    expected.mustBeDeleted = true;
            } else {
                ++killed;
                if (update)
                    expected.contents.insert(content);
                else
                    expected.mayBeDeleted = true;
            }
        }
    }
    qInfo("%d writes reported, %d killed before reporting; a run is expected to take %u us", reported, killed,
          lifeUs);
    QVERIFY(reported > 10);
    QVERIFY(killed > 10);

    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(m_home.filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
    auto cleanup = qScopeGuard([db] { sqlite3_close(db); });
    QCOMPARE(integrityCheck(db), QByteArray("ok"));
    sqlite3_stmt* statement = nullptr;

    QMap<QString, QString> stored;
    sqlite3_prepare_v2(db, "SELECT id, content FROM NoteListCD", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        stored.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))),
                      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))));
    sqlite3_finalize(statement);

    int unknown = 0;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        unknown += notes.contains(it.key()) ? 0 : 1;
    QVERIFY2(unknown <= unreportedAdds, "notes nobody added");
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
        const Expected& expected = it.value();
        const bool present = stored.contains(it.key());
        if (expected.mustBeDeleted) {
            QVERIFY2(!present, qPrintable(it.key() + " was deleted, and is back"));
            continue;
        }
        if (!present) {
            QVERIFY2(expected.mayBeDeleted, qPrintable(it.key() + " was added, and is lost"));
            continue;
        }
        QVERIFY2(
            expected.contents.contains(stored.value(it.key())),
            qPrintable(it.key() + " holds content no write gave it: " + stored.value(it.key()).left(40)));
    }
}

void TestCrashSafety::killedQueuedCloudWritesLoseNothingReported() {
    const QString problem = CloudEmulators::load();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const CloudEmulators::Account account = CloudEmulators::signUp(
        QUuid::createUuid().toString(QUuid::Id128) + "@example.com", "crash-safety-pw");
    QVERIFY(!account.uid.isEmpty());
    // A profile of its own, signed in, whose Firestore server never answers: every write is queued.
    QTemporaryDir home;
    {
        QSettings settings(home.filePath("settings.ini"), QSettings::IniFormat);
        settings.setValue("userID", account.uid);
        settings.setValue("cloudSyncActive", true);
    }
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString unreachable = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    m_cloud.insert("FIRESTORE_EMULATOR_HOST", unreachable);
    m_cloud.insert("TIVRA_NOTE_EMULATOR_ID_TOKEN", account.idToken);
    m_cloud.insert("TIVRA_NOTE_HOME", home.path());
    // How long a command waits for the server before it reports its write queued (3 s in the app).
    constexpr int acknowledgementWaitMs = 600;
    m_cloud.insert("TIVRA_NOTE_TEST_ACKNOWLEDGEMENT_WAIT_MS", QString::number(acknowledgementWaitMs));

    QRandomGenerator pick(QRandomGenerator::global()->generate());
    QStringList reported;
    int killed = 0;
    // A queued write is reported after the command has started and waited for the server: kill
    // moments spread over that whole life (several times longer on a busy machine or in a build
    // with sanitizers) and past it.
    const quint32 lifeUs =
        quint32(qMax<qint64>(acknowledgementWaitMs * 1000, runLife(home.filePath("settings.ini"))));
    qInfo("a queued write takes %u us here", lifeUs);
    for (int round = 0; round < 30 && (reported.size() < 3 || killed < 3); ++round) {
        const auto killAfter = std::chrono::microseconds(pick.bounded(lifeUs * 3 / 2));
        if (const auto output = run({"add-note", QStringLiteral("queued %1").arg(round)}, killAfter))
            reported << output->value("id").toString();
        else
            ++killed;
    }
    qInfo("%lld queued writes reported, %d killed before reporting", qlonglong(reported.size()), killed);
    QVERIFY(!reported.isEmpty());

    // A change for the cloud is recorded in the store, in the same save as the note itself: every
    // reported note is there with its pending change, whatever moment the process was killed at.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(home.filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
    auto cleanup = qScopeGuard([db] { sqlite3_close(db); });
    QCOMPARE(integrityCheck(db), QByteArray("ok"));
    sqlite3_stmt* statement = nullptr;
    QSet<QString> pending;
    sqlite3_prepare_v2(db, "SELECT recordId FROM CloudPendingChange WHERE entity = 'NoteListCD'", -1,
                       &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        pending << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    for (const QString& id : std::as_const(reported))
        QVERIFY2(pending.contains(id), qPrintable(id + " was reported queued, and is not"));
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"

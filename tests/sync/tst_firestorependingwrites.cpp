// The Firestore client's pending writes against the real Cloud Firestore emulator: the overlay that
// shows this process's writes in its listeners at once, refused writes rolled back, and the queue
// that keeps writes on disk while the server cannot be reached and sends them in order later.
#include "common/cloudemulators.h"
#include "common/profilefixture.h"
#include "sync/firestore/client.h"
#include "sync/firestore/documentcache.h"

#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <memory>
#include <optional>

using namespace tivra;
using namespace tivra::sync::firestore;

namespace {

constexpr int timeout = 20000;
constexpr int permissionDenied = 7;
const QString collectionName = QStringLiteral("NotesCollection");
const char* const emulatorJar =
    "/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud-firestore-emulator.jar";

struct WriteOutcome {
    bool done = false;
    std::optional<core::Error> error;
};

/// What a listener delivered: its changes as "added id=… name=<title>" lines (with " pending" while
/// the document carries writes the server has not acknowledged).
struct Deliveries {
    int snapshots = 0;
    int fromServer = 0;
    QStringList changes;
    QList<core::Error> errors;
};

DocumentData note(const QString& id, const QString& userId, const QString& title) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("userId"), userId}, {QStringLiteral("title"), title}};
}

WriteCompletion recordInto(const std::shared_ptr<WriteOutcome>& outcome) {
    return [outcome](const std::optional<core::Error>& error) {
        outcome->error = error;
        outcome->done = true;
    };
}

/// A loopback port where nothing listens.
quint16 freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

/// The emulator's configuration, pointed at a port where nothing listens.
Configuration unreachableConfiguration() {
    Configuration configuration = Configuration::load();
    configuration.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    return configuration;
}

/// Waits until the server has answered every write the client has queued; false on timeout.
bool settle(const Client& client) {
    bool settled = false;
    client.waitForPendingWrites([&] { settled = true; });
    return QTest::qWaitFor([&] { return settled; }, timeout);
}

} // namespace

class TestFirestorePendingWrites : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ownWritesShowAtOnceAndOnce();
    void refusedWriteIsReportedAndReverted_data();
    void refusedWriteIsReportedAndReverted();
    void offlineWritesSurviveRestartAndArriveInOrder();
    void queuedWritesReachServerOnceItAnswers();
    void offlineReadAfterRestartFindsDocumentsSeenBefore();
    void writesOfARunningProcessStayWithIt();
    void writesWaitForTheUserWhoMadeThem();
    void closedFilesAreNeverWrittenAgain();

private:
    ListenerRegistration listen(const Client& client, std::shared_ptr<Deliveries> deliveries);
    QList<DocumentSnapshot> readServer(const QString& userId);
    /// The user's stored notes as "id=title", sorted.
    QStringList storedNames(const QString& userId);

    std::unique_ptr<ProfileFixture> m_profile;
    CloudEmulators::Account m_alice;
    CloudEmulators::Account m_bob;
    QList<ListenerRegistration> m_listeners;
};

ListenerRegistration TestFirestorePendingWrites::listen(const Client& client,
                                                        std::shared_ptr<Deliveries> deliveries) {
    ListenerRegistration registration =
        client.collection(collectionName)
            .whereField(QStringLiteral("userId"), m_alice.uid)
            .addSnapshotListener([deliveries](const std::optional<QuerySnapshot>& snapshot,
                                              const std::optional<core::Error>& error) {
                if (error)
                    deliveries->errors << *error;
                if (!snapshot)
                    return;
                ++deliveries->snapshots;
                if (!snapshot->isFromCache)
                    ++deliveries->fromServer;
                static const char* names[] = {"added", "modified", "removed"};
                for (const DocumentChange& change : snapshot->documentChanges)
                    deliveries->changes
                        << QStringLiteral("%1 id=%2 name=%3%4")
                               .arg(QLatin1String(names[int(change.type)]),
                                    change.document.stringValue(QStringLiteral("id")),
                                    change.document.stringValue(QStringLiteral("title")),
                                    change.document.hasPendingWrites() ? QStringLiteral(" pending")
                                                                       : QString());
            });
    m_listeners << registration;
    return registration;
}

QList<DocumentSnapshot> TestFirestorePendingWrites::readServer(const QString& userId) {
    // A fresh client without queued writes sees exactly what the server stores.
    Client reader(Configuration::load());
    reader.setIdToken(userId == m_alice.uid ? m_alice.idToken : m_bob.idToken);
    bool done = false;
    QList<DocumentSnapshot> found;
    reader.collection(collectionName)
        .whereField(QStringLiteral("userId"), userId)
        .getDocuments([&](const QList<DocumentSnapshot>& documents, const std::optional<core::Error>& error) {
            if (!error)
                found = documents;
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, timeout))
        qWarning("the read did not finish");
    return found;
}

QStringList TestFirestorePendingWrites::storedNames(const QString& userId) {
    QStringList stored;
    for (const DocumentSnapshot& document : readServer(userId))
        stored << document.stringValue(QStringLiteral("id")) + QLatin1Char('=') +
                      document.stringValue(QStringLiteral("title"));
    stored.sort();
    return stored;
}

void TestFirestorePendingWrites::initTestCase() {
    m_profile = std::make_unique<ProfileFixture>();
    const QString problem = CloudEmulators::load();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);
    m_alice = CloudEmulators::signUp(QStringLiteral("alice-%1@example.com").arg(tag),
                                     QStringLiteral("alice-secret"));
    m_bob =
        CloudEmulators::signUp(QStringLiteral("bob-%1@example.com").arg(tag), QStringLiteral("bob-secret"));
    QVERIFY(!m_alice.uid.isEmpty());
    QVERIFY(!m_bob.uid.isEmpty());
}

void TestFirestorePendingWrites::init() {
    QVERIFY(CloudEmulators::wipeFirestore());
    QFile::remove(m_profile->file(Client::pendingWritesFileName));
    QFile::remove(m_profile->file(DocumentCache::fileName));
}

void TestFirestorePendingWrites::cleanup() {
    for (ListenerRegistration& registration : m_listeners)
        registration.remove();
    m_listeners.clear();
}

void TestFirestorePendingWrites::ownWritesShowAtOnceAndOnce() {
    Client client(Configuration::load(), m_profile->file(Client::pendingWritesFileName));
    client.setIdToken(m_alice.idToken);
    auto deliveries = std::make_shared<Deliveries>();
    listen(client, deliveries);
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->fromServer, 1, timeout);
    QVERIFY(deliveries->changes.isEmpty());

    // The add shows before the server has answered, flagged as pending; its echo adds nothing.
    auto added = std::make_shared<WriteOutcome>();
    const DocumentReference reference =
        client.collection(collectionName)
            .addDocument(note(QStringLiteral("n1"), m_alice.uid, QStringLiteral("One")), recordInto(added));
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->changes.size(), 1, timeout);
    QCOMPARE(deliveries->changes.first(), QStringLiteral("added id=n1 name=One pending"));
    QTRY_VERIFY_WITH_TIMEOUT(added->done, timeout);
    QVERIFY(!added->error);

    auto updated = std::make_shared<WriteOutcome>();
    reference.updateData({{QStringLiteral("title"), QStringLiteral("Two")}}, recordInto(updated));
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->changes.size(), 2, timeout);
    QCOMPARE(deliveries->changes.last(), QStringLiteral("modified id=n1 name=Two pending"));

    auto deleted = std::make_shared<WriteOutcome>();
    reference.deleteDocument(recordInto(deleted));
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->changes.size(), 3, timeout);
    QCOMPARE(deliveries->changes.last(), QStringLiteral("removed id=n1 name=Two pending"));

    QVERIFY(settle(client));
    QVERIFY(updated->done && !updated->error);
    QVERIFY(deleted->done && !deleted->error);
    QCOMPARE(client.pendingWriteCount(), 0);

    // Another document, left in place: the server's version replaces the pending one silently.
    auto kept = std::make_shared<WriteOutcome>();
    client.collection(collectionName)
        .addDocument(note(QStringLiteral("n2"), m_alice.uid, QStringLiteral("Kept")), recordInto(kept));
    QTRY_VERIFY_WITH_TIMEOUT(kept->done, timeout);
    QTest::qWait(1000);
    QCOMPARE(deliveries->changes, (QStringList{QStringLiteral("added id=n1 name=One pending"),
                                               QStringLiteral("modified id=n1 name=Two pending"),
                                               QStringLiteral("removed id=n1 name=Two pending"),
                                               QStringLiteral("added id=n2 name=Kept pending")}));
    QVERIFY(deliveries->errors.isEmpty());

    // Once acknowledged, the write no longer covers the server's data: a change made elsewhere shows.
    Client elsewhere(Configuration::load());
    elsewhere.setIdToken(m_alice.idToken);
    auto remote = std::make_shared<WriteOutcome>();
    const QList<DocumentSnapshot> stored = readServer(m_alice.uid);
    QCOMPARE(stored.size(), 1);
    elsewhere.collection(collectionName)
        .document(stored.first().documentID())
        .updateData({{QStringLiteral("title"), QStringLiteral("Remote")}}, recordInto(remote));
    QTRY_VERIFY_WITH_TIMEOUT(remote->done, timeout);
    QVERIFY(!remote->error);
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->changes.size(), 5, timeout);
    QCOMPARE(deliveries->changes.last(), QStringLiteral("modified id=n2 name=Remote"));
}

void TestFirestorePendingWrites::refusedWriteIsReportedAndReverted_data() {
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("hand own note to another user") << "give away"
                                                   << QStringList{QStringLiteral("removed id=mine name=Mine"),
                                                                  QStringLiteral("added id=mine name=Mine")};
    QTest::newRow("add as another user") << "add"
                                         << QStringList{QStringLiteral("added id=planted name=P pending"),
                                                        QStringLiteral("removed id=planted name=P pending")};
    QTest::newRow("delete as another user") << "delete"
                                            << QStringList{QStringLiteral("removed id=mine name=Mine"),
                                                           QStringLiteral("added id=mine name=Mine")};
}

void TestFirestorePendingWrites::refusedWriteIsReportedAndReverted() {
    QFETCH(QString, attempt);
    QFETCH(QStringList, expected);
    Client client(Configuration::load(), m_profile->file(Client::pendingWritesFileName));
    client.setIdToken(m_alice.idToken);
    auto mine = std::make_shared<WriteOutcome>();
    const DocumentReference reference =
        client.collection(collectionName)
            .addDocument(note(QStringLiteral("mine"), m_alice.uid, QStringLiteral("Mine")), recordInto(mine));
    QTRY_VERIFY_WITH_TIMEOUT(mine->done, timeout);
    QVERIFY(!mine->error);

    auto deliveries = std::make_shared<Deliveries>();
    listen(client, deliveries);
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->fromServer, 1, timeout);
    deliveries->changes.clear();

    // The open listener keeps Alice's identity; the writes below go as Bob where the row says so.
    auto refused = std::make_shared<WriteOutcome>();
    if (attempt == QLatin1String("give away")) {
        reference.updateData({{QStringLiteral("userId"), m_bob.uid}}, recordInto(refused));
    } else {
        client.setIdToken(m_bob.idToken);
        if (attempt == QLatin1String("add"))
            client.collection(collectionName)
                .addDocument(note(QStringLiteral("planted"), m_alice.uid, QStringLiteral("P")),
                             recordInto(refused));
        else
            reference.deleteDocument(recordInto(refused));
    }
    QTRY_VERIFY_WITH_TIMEOUT(refused->done, timeout);
    QVERIFY2(refused->error, "the emulator accepted what the rules forbid");
    QCOMPARE(refused->error->code, permissionDenied);
    QCOMPARE(refused->error->domain, QStringLiteral("FIRFirestoreErrorDomain"));
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->changes, expected, timeout);
    QCOMPARE(client.pendingWriteCount(), 0);

    // The next write goes on as usual.
    client.setIdToken(m_alice.idToken);
    auto next = std::make_shared<WriteOutcome>();
    client.collection(collectionName)
        .addDocument(note(QStringLiteral("next"), m_alice.uid, QStringLiteral("Next")), recordInto(next));
    QTRY_VERIFY_WITH_TIMEOUT(next->done, timeout);
    QVERIFY(!next->error);
    const QList<DocumentSnapshot> stored = readServer(m_alice.uid);
    QCOMPARE(stored.size(), 2);
}

void TestFirestorePendingWrites::offlineWritesSurviveRestartAndArriveInOrder() {
    const QString file = m_profile->file(Client::pendingWritesFileName);
    const Configuration unreachable = unreachableConfiguration();

    QList<std::shared_ptr<WriteOutcome>> outcomes;
    {
        Client offline(unreachable, file);
        offline.setIdToken(m_alice.idToken);
        QVERIFY(offline.keepsPendingWritesDurably());
        auto deliveries = std::make_shared<Deliveries>();
        ListenerRegistration registration = listen(offline, deliveries);

        CollectionReference notes = offline.collection(collectionName);
        for (int i = 0; i < 4; ++i)
            outcomes << std::make_shared<WriteOutcome>();
        const DocumentReference first = notes.addDocument(
            note(QStringLiteral("a"), m_alice.uid, QStringLiteral("One")), recordInto(outcomes[0]));
        first.updateData({{QStringLiteral("title"), QStringLiteral("Two")}}, recordInto(outcomes[1]));
        // Refused once sent (Alice may not create Bob's notes): dropped, and the rest goes on.
        notes.addDocument(note(QStringLiteral("b"), m_bob.uid, QStringLiteral("Bob's")),
                          recordInto(outcomes[2]));
        const DocumentReference gone = notes.addDocument(
            note(QStringLiteral("c"), m_alice.uid, QStringLiteral("Gone")), recordInto(outcomes[3]));
        gone.deleteDocument();
        notes.addDocument(note(QStringLiteral("d"), m_alice.uid, QStringLiteral("Four")));
        QCOMPARE(offline.pendingWriteCount(), 6);

        // Not lost and not invisible: the listener shows the queued notes without the server.
        QTRY_VERIFY_WITH_TIMEOUT(deliveries->changes.contains(QStringLiteral("added id=d name=Four pending")),
                                 timeout);
        QVERIFY(deliveries->changes.contains(QStringLiteral("added id=a name=Two pending")));
        QVERIFY(!deliveries->changes.join(QLatin1Char('\n')).contains(QStringLiteral("id=c")));
        QCOMPARE(deliveries->fromServer, 0);

        // A read answers from what the client knows, its queued writes included.
        bool read = false;
        QList<DocumentSnapshot> found;
        notes.whereField(QStringLiteral("id"), QStringLiteral("a"))
            .whereField(QStringLiteral("userId"), m_alice.uid)
            .getDocuments(
                [&](const QList<DocumentSnapshot>& documents, const std::optional<core::Error>& error) {
                    QVERIFY(!error);
                    found = documents;
                    read = true;
                });
        QTRY_VERIFY_WITH_TIMEOUT(read, timeout);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().stringValue(QStringLiteral("title")), QStringLiteral("Two"));
        QVERIFY(found.first().hasPendingWrites());

        QTest::qWait(1500);
        for (const auto& outcome : std::as_const(outcomes))
            QVERIFY(!outcome->done);
        registration.remove();
    }
    QVERIFY(readServer(m_alice.uid).isEmpty());

    // A new client over the same file: the writes wait for a signed-in user, then go in order.
    Client restarted(Configuration::load(), file);
    QCOMPARE(restarted.pendingWriteCount(), 6);
    auto deliveries = std::make_shared<Deliveries>();
    listen(restarted, deliveries);
    QTRY_VERIFY_WITH_TIMEOUT(deliveries->changes.contains(QStringLiteral("added id=a name=Two pending")),
                             timeout);
    restarted.setIdToken(m_alice.idToken);
    QVERIFY(settle(restarted));
    QCOMPARE(restarted.pendingWriteCount(), 0);

    QCOMPARE(storedNames(m_alice.uid), (QStringList{QStringLiteral("a=Two"), QStringLiteral("d=Four")}));
    QVERIFY(readServer(m_bob.uid).isEmpty());
    // The listener saw each note once: its server version replaced the queued one quietly.
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->fromServer, 1, timeout);
    QCOMPARE(deliveries->changes.filter(QStringLiteral("id=a")).size(), 1);
    QCOMPARE(deliveries->changes.filter(QStringLiteral("id=d")).size(), 1);
    // Bob's note, refused, never matched Alice's listener.
    QVERIFY(deliveries->changes.filter(QStringLiteral("id=b")).isEmpty());
}

void TestFirestorePendingWrites::queuedWritesReachServerOnceItAnswers() {
    QVERIFY2(QFile::exists(QString::fromLatin1(emulatorJar)), emulatorJar);
    const quint16 port = freePort();
    Configuration configuration = Configuration::load();
    configuration.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(port);
    // Tried again at least every half second (a minute in the app), so that the test does not sit
    // through a long pause once the server is up.
    configuration.longestRetryPause = std::chrono::milliseconds(500);
    Client client(configuration, m_profile->file(Client::pendingWritesFileName));
    client.setIdToken(m_alice.idToken);

    auto first = std::make_shared<WriteOutcome>();
    auto second = std::make_shared<WriteOutcome>();
    const DocumentReference reference =
        client.collection(collectionName)
            .addDocument(note(QStringLiteral("late"), m_alice.uid, QStringLiteral("Late")),
                         recordInto(first));
    reference.updateData({{QStringLiteral("title"), QStringLiteral("Later")}}, recordInto(second));
    QTest::qWait(1500); // a few tries
    QVERIFY(!first->done);

    // A second emulator comes up on the port the client was pointed at.
    QProcess emulator;
    emulator.setProcessChannelMode(QProcess::MergedChannels);
    emulator.start(QStringLiteral("java"),
                   {QStringLiteral("-cp"), QString::fromLatin1(emulatorJar),
                    QStringLiteral("com.google.cloud.datastore.emulator.firestore.CloudFirestore"),
                    QStringLiteral("start"), QStringLiteral("--host=127.0.0.1"),
                    QStringLiteral("--port=%1").arg(port),
                    QStringLiteral("--rules=%1").arg(QStringLiteral(TIVRA_FIRESTORE_RULES))});
    QVERIFY(emulator.waitForStarted());
    auto stop = qScopeGuard([&] {
        emulator.terminate();
        if (!emulator.waitForFinished(10000))
            emulator.kill();
        emulator.waitForFinished(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(second->done, 90000);
    QVERIFY(first->done);
    QVERIFY2(!first->error, first->error ? qPrintable(first->error->description) : "");
    QVERIFY2(!second->error, second->error ? qPrintable(second->error->description) : "");

    bool read = false;
    QList<DocumentSnapshot> found;
    client.collection(collectionName)
        .whereField(QStringLiteral("userId"), m_alice.uid)
        .getDocuments([&](const QList<DocumentSnapshot>& documents, const std::optional<core::Error>& error) {
            QVERIFY(!error);
            found = documents;
            read = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(read, timeout);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().stringValue(QStringLiteral("title")), QStringLiteral("Later"));
    QVERIFY(!found.first().hasPendingWrites());
}

void TestFirestorePendingWrites::offlineReadAfterRestartFindsDocumentsSeenBefore() {
    const QString file = m_profile->file(Client::pendingWritesFileName);
    auto readById = [this](const Client& client, const QString& id) {
        bool done = false;
        QList<DocumentSnapshot> found;
        client.collection(collectionName)
            .whereField(QStringLiteral("id"), id)
            .whereField(QStringLiteral("userId"), m_alice.uid)
            .getDocuments(
                [&](const QList<DocumentSnapshot>& documents, const std::optional<core::Error>& error) {
                    QVERIFY2(!error, error ? qPrintable(error->description) : "");
                    found = documents;
                    done = true;
                });
        if (!QTest::qWaitFor([&] { return done; }, timeout))
            qWarning("the read did not finish");
        return found;
    };
    {
        // Online: the notes are written, and two of them seen through a read.
        Client online(Configuration::load(), file);
        online.setIdToken(m_alice.idToken);
        CollectionReference notes = online.collection(collectionName);
        for (const char* id : {"a", "b", "c"})
            notes.addDocument(
                note(QLatin1String(id), m_alice.uid, QStringLiteral("Old %1").arg(QLatin1String(id))));
        QVERIFY(settle(online));
        QCOMPARE(readById(online, QStringLiteral("b")).size(), 1);
        QCOMPARE(readById(online, QStringLiteral("c")).size(), 1);
    }
    {
        // A later run without the server: each read finds just its own document, so an update
        // goes to the right one, and is queued.
        const Configuration unreachable = unreachableConfiguration();
        Client offline(unreachable, file);
        offline.setIdToken(m_alice.idToken);
        const QList<DocumentSnapshot> found = readById(offline, QStringLiteral("b"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().stringValue(QStringLiteral("title")), QStringLiteral("Old b"));
        QVERIFY(!found.first().hasPendingWrites());
        offline.collection(collectionName)
            .document(found.first().documentID())
            .updateData({{QStringLiteral("title"), QStringLiteral("New b")}});
        QCOMPARE(readById(offline, QStringLiteral("b")).first().stringValue(QStringLiteral("title")),
                 QStringLiteral("New b"));
        // "a" was never read back: its acknowledged write tells what the server holds.
        const QList<DocumentSnapshot> written = readById(offline, QStringLiteral("a"));
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().stringValue(QStringLiteral("title")), QStringLiteral("Old a"));
        QCOMPARE(offline.pendingWriteCount(), 1);
    }
    // Online again: the update reaches the server, and nothing else changed.
    Client restarted(Configuration::load(), file);
    restarted.setIdToken(m_alice.idToken);
    QVERIFY(settle(restarted));
    QCOMPARE(storedNames(m_alice.uid),
             (QStringList{QStringLiteral("a=Old a"), QStringLiteral("b=New b"), QStringLiteral("c=Old c")}));
}

void TestFirestorePendingWrites::writesOfARunningProcessStayWithIt() {
    // Two clients over one file stand for two processes of one profile (the app and the tool).
    const QString file = m_profile->file(Client::pendingWritesFileName);
    const Configuration unreachable = unreachableConfiguration();
    auto first = std::make_unique<Client>(unreachable, file);
    first->setIdToken(m_alice.idToken);
    first->collection(collectionName)
        .addDocument(note(QStringLiteral("a"), m_alice.uid, QStringLiteral("First")));
    first->collection(collectionName)
        .addDocument(note(QStringLiteral("b"), m_alice.uid, QStringLiteral("First")));
    auto second = std::make_unique<Client>(unreachable, file);
    second->setIdToken(m_alice.idToken);
    QCOMPARE(second->pendingWriteCount(), 0);
    second->collection(collectionName)
        .addDocument(note(QStringLiteral("c"), m_alice.uid, QStringLiteral("Second")));
    QCOMPARE(first->pendingWriteCount(), 2);
    QCOMPARE(second->pendingWriteCount(), 1);

    // The first one ends with its writes queued: the next client takes them over, not the
    // second one's, whose process still runs.
    first.reset();
    Client next(Configuration::load(), file);
    QCOMPARE(next.pendingWriteCount(), 2);
    next.setIdToken(m_alice.idToken);
    QVERIFY(settle(next));
    QCOMPARE(readServer(m_alice.uid).size(), 2);
    QCOMPARE(second->pendingWriteCount(), 1);

    // Once the second one has ended too, waiting for pending writes takes its write over as well.
    second.reset();
    QVERIFY(settle(next));
    QCOMPARE(storedNames(m_alice.uid),
             (QStringList{QStringLiteral("a=First"), QStringLiteral("b=First"), QStringLiteral("c=Second")}));
}

void TestFirestorePendingWrites::writesWaitForTheUserWhoMadeThem() {
    const QString file = m_profile->file(Client::pendingWritesFileName);
    // A run nobody is signed in to, already going when Alice's ends.
    auto signedOut = std::make_unique<Client>(Configuration::load(), file);
    {
        // Alice writes while the server cannot be reached, then her run ends.
        const Configuration unreachable = unreachableConfiguration();
        Client offline(unreachable, file);
        offline.setIdToken(m_alice.idToken);
        offline.collection(collectionName)
            .addDocument(note(QStringLiteral("a"), m_alice.uid, QStringLiteral("Alice's")));
        QCOMPARE(offline.pendingWriteCount(), 1);
    }
    // The signed-out run does not take her write over: sent without a token it would be refused.
    QVERIFY(settle(*signedOut));
    QCOMPARE(signedOut->pendingWriteCount(), 0);
    signedOut.reset();
    {
        // Bob signs in next on this machine: Alice's write is neither sent with his token (it
        // would be refused and lost) nor counted as his.
        Client bob(Configuration::load(), file);
        bob.setIdToken(m_bob.idToken);
        QVERIFY(settle(bob));
        QTRY_COMPARE_WITH_TIMEOUT(bob.pendingWriteCount(), 0, timeout);
        bob.collection(collectionName)
            .addDocument(note(QStringLiteral("b"), m_bob.uid, QStringLiteral("Bob's")));
        QVERIFY(settle(bob));
    }
    QVERIFY(readServer(m_alice.uid).isEmpty());
    QCOMPARE(readServer(m_bob.uid).size(), 1);

    // Alice again: her write goes out with her token.
    Client alice(Configuration::load(), file);
    alice.setIdToken(m_alice.idToken);
    QVERIFY(settle(alice));
    const QList<DocumentSnapshot> stored = readServer(m_alice.uid);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().stringValue(QStringLiteral("title")), QStringLiteral("Alice's"));
}

void TestFirestorePendingWrites::closedFilesAreNeverWrittenAgain() {
    const QString file = m_profile->file(Client::pendingWritesFileName);
    const Configuration unreachable = unreachableConfiguration();
    auto leases = [&] { return Client::filesBeside(file).filter(QStringLiteral(".writer-")); };
    {
        Client client(unreachable, file);
        client.setIdToken(m_alice.idToken);
        client.collection(collectionName)
            .addDocument(note(QStringLiteral("a"), m_alice.uid, QStringLiteral("Queued")));
        QCOMPARE(leases().size(), 1);
        client.closeFiles();
        // The lease is given up, and a write made now stays in memory.
        QCOMPARE(leases(), QStringList());
        client.collection(collectionName)
            .addDocument(note(QStringLiteral("b"), m_alice.uid, QStringLiteral("Memory")));
        QCOMPARE(client.pendingWriteCount(), 2);
    }
    {
        Client next(unreachable, file);
        QCOMPARE(next.pendingWriteCount(), 1);
        next.closeFiles();
        for (const QString& path : Client::filesBeside(file))
            QFile::remove(path);
        next.setIdToken(m_alice.idToken);
        next.collection(collectionName)
            .addDocument(note(QStringLiteral("c"), m_alice.uid, QStringLiteral("Memory")));
        QTest::qWait(1500); // a write or a cache flush would have reached the disk by now
    }
    for (const QString& path : Client::filesBeside(file))
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    QVERIFY(readServer(m_alice.uid).isEmpty());
}

QTEST_GUILESS_MAIN(TestFirestorePendingWrites)
#include "tst_firestorependingwrites.moc"

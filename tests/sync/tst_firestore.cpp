// The Firestore client against the real Cloud Firestore emulator (with the program's rules) and
// ID tokens of the Firebase Auth emulator.
#include "common/cloudemulators.h"
#include "common/profilefixture.h"
#include "sync/firestore/client.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace tivra;
using namespace tivra::sync::firestore;

namespace {

// Milliseconds, as the QTRY_..._WITH_TIMEOUT macros take them. It is an upper bound: a wait ends
// as soon as its condition holds, so a large value slows down only failing tests.
constexpr int timeout = 20000;
// Compared with core::Error::code. This and the next value are the gRPC status numbers for these
// conditions.
constexpr int permissionDenied = 7;
constexpr int notFound = 5;
const QString collectionName = QStringLiteral("FolderCollection");
const QString notesCollectionName = QStringLiteral("NotesCollection");

// Filled in by a write's completion callback and polled by the test. The callback sets `error`
// before `done`, so `error` has a meaning only once `done` is true; an empty `error` then means
// that the write succeeded.
struct WriteOutcome {
    bool done = false;
    std::optional<core::Error> error;
};

// The same handshake for a single read: `done` is set last, after which either `error` is set or
// `documents` holds the result. An empty list without an error is a valid answer.
struct ReadOutcome {
    bool done = false;
    QList<DocumentSnapshot> documents;
    std::optional<core::Error> error;
};

/// Everything a listener delivered, its changes as "added id=… name=…" lines.
struct Deliveries {
    // Counts only callbacks that carried a snapshot; a callback with just an error leaves it
    // alone.
    int snapshots = 0;
    // Grows over the whole life of the listener, so a change delivered twice shows up as an extra
    // line.
    QStringList changes;
    QList<core::Error> errors;
    // Replaced by each snapshot, not appended to: it is the full result set as of the latest
    // delivery.
    QList<DocumentSnapshot> lastDocuments;
};

// The type's numeric value indexes the array, so the enumerators must keep the values 0 for added,
// 1 for modified and 2 for removed. A new kind of change needs an entry here, or the lookup runs
// past the end.
QString describe(const DocumentChange& change) {
    static const char* names[] = {"added", "modified", "removed"};
    return QStringLiteral("%1 id=%2 name=%3")
        .arg(QLatin1String(names[int(change.type)]), change.document.stringValue(QStringLiteral("id")),
             change.document.stringValue(QStringLiteral("name")));
}

// A complete folder document. Tests compare data() with the whole map, so a field added here is
// expected back from the server too, and the rules must accept it. `userId` decides who owns the
// document, whichever client writes it.
DocumentData folder(const QString& id, const QString& userId, const QString& name) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("userId"), userId},
            {QStringLiteral("name"), name},
            {QStringLiteral("createdDate"), QStringLiteral("2024-05-01T10:00:00Z")}};
}

// The note counterpart, with its own field set: title, content and folderId where a folder has a
// name. The rule tests write each form into the other's collection and expect a refusal.
DocumentData note(const QString& id, const QString& userId, const QString& content) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), QStringLiteral("VGl0bGU=")},
            {QStringLiteral("createdDate"), QStringLiteral("2024-05-01 10:00:00 +0000")},
            {QStringLiteral("content"), content},
            {QStringLiteral("folderId"), QStringLiteral("quick_notes")},
            {QStringLiteral("userId"), userId}};
}

/// `data` with the fields of `changes` set over it.
DocumentData changed(DocumentData data, const QVariantMap& changes) {
    // insert() replaces the value of a key that exists and adds one that doesn't. Over a folder,
    // {"name": 42} changes the type of a field, while {"color": "red"} yields a fifth field.
    // `data` is taken by value, so the caller's map stays as it was.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

} // namespace

// Two signed-in clients, Alice and Bob, share one emulator database. The tests start asynchronous
// operations through add(), read() and listen(), then spin the event loop with QTRY macros until
// the shared outcome object reports the result. Accounts and clients last for the whole run,
// whereas documents and listeners last for one test.
class TestFirestore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: initTestCase() runs once before the first test, init()
    // and cleanup() run around each test function and, for data-driven tests, around each row.
    void initTestCase();
    void init();
    void cleanup();

    void writeAndReadOnce();
    void chainedFiltersSelectExactly();
    void updateOfMissingDocumentFails();
    // A slot ending in _data isn't a test itself: it fills the table for the slot of the same
    // name, which then runs once per row.
    void fieldsThatAreNotText_data();
    void fieldsThatAreNotText();
    void listenerDeliversExistingThenChanges();
    void listenerResumesAfterDroppedStream();
    void rulesRefuseAnotherUser_data();
    void rulesRefuseAnotherUser();
    void rulesKeepDocumentsToTheirForm_data();
    void rulesKeepDocumentsToTheirForm();
    void listenerOfAnotherUsersDocumentsIsRefused();
    void unconfiguredClientFailsClearly();

private:
    std::unique_ptr<Client> clientFor(const CloudEmulators::Account& account);
    std::shared_ptr<WriteOutcome> add(const Client& client, const DocumentData& data, QString* path = nullptr,
                                      const QString& collection = collectionName);
    std::shared_ptr<ReadOutcome> read(const Query& query);
    ListenerRegistration listen(const Query& query, std::shared_ptr<Deliveries> deliveries);

    // Declared first and therefore destroyed last, after the listeners and both clients.
    std::unique_ptr<ProfileFixture> m_profile;
    CloudEmulators::Account m_alice;
    CloudEmulators::Account m_bob;
    std::unique_ptr<Client> m_aliceClient;
    std::unique_ptr<Client> m_bobClient;
    // Every registration made through listen(), so that cleanup() can end it even when a test
    // stopped early at a failed check.
    QList<ListenerRegistration> m_listeners;
};

// The client acts as `account` because of its ID token, which the rules see as the signed-in user.
// The account must therefore have been signed up already.
std::unique_ptr<Client> TestFirestore::clientFor(const CloudEmulators::Account& account) {
    auto client = std::make_unique<Client>(Configuration::load());
    client->setIdToken(account.idToken);
    return client;
}

// Starts the write and returns at once; the caller must wait for `done` before looking at `error`.
// `path` is filled before the server has answered, since addDocument() returns the new reference
// immediately. It is thus set even for a write that is later refused.
std::shared_ptr<WriteOutcome> TestFirestore::add(const Client& client, const DocumentData& data,
                                                 QString* path, const QString& collection) {
    // The callback holds its own share of the outcome. If the test gives up after a timeout, a
    // late answer still writes to live memory and not to a dead stack frame.
    auto outcome = std::make_shared<WriteOutcome>();
    DocumentReference reference =
        client.collection(collection).addDocument(data, [outcome](const auto& error) {
            outcome->error = error;
            outcome->done = true;
        });
    if (path)
        *path = reference.path();
    return outcome;
}

// Starts a one-time query and returns at once, with the same shared ownership as add(). The caller
// waits for `done`.
std::shared_ptr<ReadOutcome> TestFirestore::read(const Query& query) {
    auto outcome = std::make_shared<ReadOutcome>();
    query.getDocuments(
        [outcome](const QList<DocumentSnapshot>& documents, const std::optional<core::Error>& error) {
            outcome->documents = documents;
            outcome->error = error;
            outcome->done = true;
        });
    return outcome;
}

// Attaches a listener that records into `deliveries`, which the callback keeps alive. The returned
// registration may be ignored, as the copy in m_listeners is enough for cleanup(); only a test
// that drops the stream needs it.
ListenerRegistration TestFirestore::listen(const Query& query, std::shared_ptr<Deliveries> deliveries) {
    ListenerRegistration registration = query.addSnapshotListener(
        [deliveries](const std::optional<QuerySnapshot>& snapshot, const std::optional<core::Error>& error) {
            // Errors and snapshots come through the same callback. An error is recorded first, and
            // the check below keeps a callback without a snapshot from dereferencing an empty
            // optional.
            if (error)
                deliveries->errors << *error;
            if (!snapshot)
                return;
            ++deliveries->snapshots;
            deliveries->lastDocuments = snapshot->documents;
            for (const DocumentChange& change : snapshot->documentChanges)
                deliveries->changes << describe(change);
        });
    m_listeners << registration;
    return registration;
}

// When a check fails here, Qt Test skips all the test functions, so they can rely on both accounts
// and both clients being there.
void TestFirestore::initTestCase() {
    m_profile = std::make_unique<ProfileFixture>();
    // An empty string means success; otherwise the text says what is wrong and becomes the failure
    // message.
    const QString problem = CloudEmulators::load();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The emulator may outlive a test run and keep its accounts, and an address can be signed up
    // only once. A fresh UUID in each address avoids that clash; the Id128 form has just hex
    // digits, without braces or dashes.
    m_alice = CloudEmulators::signUp(
        QStringLiteral("alice-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128)),
        QStringLiteral("alice-secret"));
    m_bob = CloudEmulators::signUp(
        QStringLiteral("bob-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128)),
        QStringLiteral("bob-secret"));
    QVERIFY(!m_alice.uid.isEmpty());
    QVERIFY(!m_bob.uid.isEmpty());
    m_aliceClient = clientFor(m_alice);
    m_bobClient = clientFor(m_bob);
    QVERIFY(m_aliceClient->isConfigured());
    // Checks that the loaded configuration names the emulators' project before any test writes or
    // deletes something.
    QCOMPARE(m_aliceClient->configuration().projectId, QString::fromLatin1(CloudEmulators::project));
}

// Gives each test and each data row an empty database. The exact document counts in the tests
// depend on this.
void TestFirestore::init() {
    QVERIFY(CloudEmulators::wipeFirestore());
}

// Runs after a failed test too. Listeners must be gone before the next init() wipes the database,
// or they would go on receiving changes that belong to other tests.
void TestFirestore::cleanup() {
    for (ListenerRegistration& registration : m_listeners)
        registration.remove();
    m_listeners.clear();
}

// Takes one document through creation, update and deletion, and runs the same query after each
// acknowledged write to see what the server really holds.
void TestFirestore::writeAndReadOnce() {
    QString path;
    auto added =
        add(*m_aliceClient, folder(QStringLiteral("f1"), m_alice.uid, QStringLiteral("Work")), &path);
    QTRY_VERIFY_WITH_TIMEOUT(added->done, timeout);
    QVERIFY2(!added->error, added->error ? qPrintable(added->error->description) : "");
    QVERIFY(path.startsWith(collectionName + QLatin1Char('/')));
    // The last path segment is the document id, which the client generated itself: 20 characters,
    // as Firestore's automatic ids have. It is unrelated to the "id" field, here "f1".
    QCOMPARE(path.section(QLatin1Char('/'), -1).size(), 20);

    // Firestore doesn't silently drop documents a user may not read: it refuses a query that could
    // return them. The userId filter is therefore needed for permission as well as for selection.
    const Query query = m_aliceClient->collection(collectionName)
                            .whereField(QStringLiteral("id"), QStringLiteral("f1"))
                            .whereField(QStringLiteral("userId"), m_alice.uid);
    auto found = read(query);
    QTRY_VERIFY_WITH_TIMEOUT(found->done, timeout);
    QVERIFY(!found->error);
    QCOMPARE(found->documents.size(), 1);
    QCOMPARE(found->documents.first().path(), path);
    QCOMPARE(found->documents.first().data(),
             folder(QStringLiteral("f1"), m_alice.uid, QStringLiteral("Work")));
    QVERIFY(!found->documents.first().updateTime().isEmpty());

    // Sends the name alone. The comparison with a whole folder further down shows that the update
    // merges into the document and leaves the other three fields in place.
    auto updated = std::make_shared<WriteOutcome>();
    m_aliceClient->collection(collectionName)
        .document(found->documents.first().documentID())
        .updateData({{QStringLiteral("name"), QStringLiteral("Home")}}, [updated](const auto& error) {
            updated->error = error;
            updated->done = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(updated->done, timeout);
    QVERIFY(!updated->error);
    auto afterUpdate = read(query);
    QTRY_VERIFY_WITH_TIMEOUT(afterUpdate->done, timeout);
    QCOMPARE(afterUpdate->documents.size(), 1);
    QCOMPARE(afterUpdate->documents.first().data(),
             folder(QStringLiteral("f1"), m_alice.uid, QStringLiteral("Home")));

    auto deleted = std::make_shared<WriteOutcome>();
    m_aliceClient->collection(collectionName)
        .document(found->documents.first().documentID())
        .deleteDocument([deleted](const auto& error) {
            deleted->error = error;
            deleted->done = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(deleted->done, timeout);
    QVERIFY(!deleted->error);
    // A query that matches nothing must succeed with an empty list, not report an error.
    auto afterDelete = read(query);
    QTRY_VERIFY_WITH_TIMEOUT(afterDelete->done, timeout);
    QVERIFY(!afterDelete->error);
    QVERIFY(afterDelete->documents.isEmpty());
}

// Four documents are stored: Alice's "a", "b" and "a", and Bob's "a". Each filter alone would
// match three; only both together give the expected two.
void TestFirestore::chainedFiltersSelectExactly() {
    // The repeated "a" is deliberate: the "id" field isn't a key, so both writes create a document
    // of their own under a generated document id.
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}) {
        auto added = add(*m_aliceClient, folder(id, m_alice.uid, id.toUpper()));
        QTRY_VERIFY_WITH_TIMEOUT(added->done, timeout);
        QVERIFY(!added->error);
    }
    auto added = add(*m_bobClient, folder(QStringLiteral("a"), m_bob.uid, QStringLiteral("Bob's")));
    QTRY_VERIFY_WITH_TIMEOUT(added->done, timeout);
    QVERIFY(!added->error);

    auto found = read(m_aliceClient->collection(collectionName)
                          .whereField(QStringLiteral("id"), QStringLiteral("a"))
                          .whereField(QStringLiteral("userId"), m_alice.uid));
    QTRY_VERIFY_WITH_TIMEOUT(found->done, timeout);
    QVERIFY(!found->error);
    QCOMPARE(found->documents.size(), 2);
    for (const DocumentSnapshot& document : found->documents) {
        QCOMPARE(document.stringValue(QStringLiteral("id")), QStringLiteral("a"));
        QCOMPARE(document.stringValue(QStringLiteral("userId")), m_alice.uid);
    }
    // Ordered by document id, as every read is.
    QVERIFY(found->documents[0].documentID() < found->documents[1].documentID());
}

// An update must not create its target. The error is checked first, then a query confirms that no
// document has appeared.
void TestFirestore::updateOfMissingDocumentFails() {
    auto updated = std::make_shared<WriteOutcome>();
    m_aliceClient->collection(collectionName)
        .document(QStringLiteral("missing"))
        .updateData(folder(QStringLiteral("x"), m_alice.uid, QStringLiteral("X")),
                    [updated](const auto& error) {
                        updated->error = error;
                        updated->done = true;
                    });
    QTRY_VERIFY_WITH_TIMEOUT(updated->done, timeout);
    QVERIFY(updated->error);
    // The rules see no stored document to own, so the emulator refuses before looking further.
    QVERIFY2(updated->error->code == notFound || updated->error->code == permissionDenied,
             qPrintable(updated->error->description));
    // The domain name the Firebase SDK for Apple platforms uses for Firestore errors.
    QCOMPARE(updated->error->domain, QStringLiteral("FIRFirestoreErrorDomain"));

    auto found =
        read(m_aliceClient->collection(collectionName).whereField(QStringLiteral("userId"), m_alice.uid));
    QTRY_VERIFY_WITH_TIMEOUT(found->done, timeout);
    QVERIFY(found->documents.isEmpty());
}

// `value` is what gets stored in the name field, `readBack` what data() must return for it. They
// differ for integers: Firestore has a single 64-bit integer type, so an int is expected back as
// qint64, inside a list as well.
void TestFirestore::fieldsThatAreNotText_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("readBack");
    QTest::newRow("integer") << QVariant(42) << QVariant::fromValue<qint64>(42);
    QTest::newRow("boolean") << QVariant(true) << QVariant(true);
    QTest::newRow("double") << QVariant(1.5) << QVariant(1.5);
    QTest::newRow("null") << QVariant() << QVariant();
    QTest::newRow("list") << QVariant(QVariantList{QStringLiteral("x"), 2})
                          << QVariant(QVariantList{QStringLiteral("x"), QVariant::fromValue<qint64>(2)});
}

void TestFirestore::fieldsThatAreNotText() {
    // The rules let no user write such a field (rulesKeepDocumentsToTheirForm): the emulator's
    // administrator writes it, and the client reads what it finds.
    QFETCH(QVariant, value);
    QFETCH(QVariant, readBack);
    DocumentData data = folder(QStringLiteral("n"), m_alice.uid, QStringLiteral("N"));
    data.insert(QStringLiteral("name"), value);
    // The Firestore emulator treats the bearer token "owner" as an administrator and doesn't apply
    // the rules to it. A real user's token would get this write refused.
    Client administrator(Configuration::load());
    administrator.setIdToken(QStringLiteral("owner"));
    auto added = add(administrator, data);
    QTRY_VERIFY_WITH_TIMEOUT(added->done, timeout);
    QVERIFY2(!added->error, added->error ? qPrintable(added->error->description) : "");
    auto found =
        read(m_aliceClient->collection(collectionName).whereField(QStringLiteral("userId"), m_alice.uid));
    QTRY_VERIFY_WITH_TIMEOUT(found->done, timeout);
    QCOMPARE(found->documents.size(), 1);
    // stringValue() yields an empty string both for a field of another type and for a field that
    // doesn't exist. Callers who must tell these apart need data(), which keeps the type.
    QCOMPARE(found->documents.first().stringValue(QStringLiteral("name")), QString());
    QCOMPARE(found->documents.first().stringValue(QStringLiteral("absent")), QString());
    QCOMPARE(found->documents.first().data().value(QStringLiteral("name")), readBack);
    // One odd field must not spoil the text fields beside it.
    QCOMPARE(found->documents.first().stringValue(QStringLiteral("id")), QStringLiteral("n"));
}

// Follows one listener through its initial snapshot, an addition, a change and a removal. Each
// step waits for the number of recorded changes to grow by one, so the order of the steps matters.
void TestFirestore::listenerDeliversExistingThenChanges() {
    auto existing = add(*m_aliceClient, folder(QStringLiteral("old"), m_alice.uid, QStringLiteral("Old")));
    QTRY_VERIFY_WITH_TIMEOUT(existing->done, timeout);
    QVERIFY(!existing->error);

    auto deliveries = std::make_shared<Deliveries>();
    listen(m_aliceClient->collection(collectionName).whereField(QStringLiteral("userId"), m_alice.uid),
           deliveries);
    // The first snapshot reports documents that were there already as "added", so a consumer needs
    // no separate initial read.
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->snapshots, 1, timeout);
    QCOMPARE(deliveries->changes, QStringList{QStringLiteral("added id=old name=Old")});

    // This client's own writes come back; another user's documents never show.
    QString path;
    auto added =
        add(*m_aliceClient, folder(QStringLiteral("new"), m_alice.uid, QStringLiteral("New")), &path);
    // Bob's write goes out next to Alice's own, which gives the listener a real chance to deliver
    // it wrongly.
    auto foreign = add(*m_bobClient, folder(QStringLiteral("bob"), m_bob.uid, QStringLiteral("Bob")));
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->changes.size(), 2, timeout);
    QCOMPARE(deliveries->changes.last(), QStringLiteral("added id=new name=New"));
    // The listener shows the write before the server acknowledges it.
    QTRY_VERIFY_WITH_TIMEOUT(added->done, timeout);
    QVERIFY(!added->error);

    // No callback is passed: the outcome is observed through the listener alone.
    m_aliceClient->collection(collectionName)
        .document(path.section(QLatin1Char('/'), -1))
        .updateData({{QStringLiteral("name"), QStringLiteral("Renamed")}});
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->changes.size(), 3, timeout);
    QCOMPARE(deliveries->changes.last(), QStringLiteral("modified id=new name=Renamed"));

    m_aliceClient->collection(collectionName).document(path.section(QLatin1Char('/'), -1)).deleteDocument();
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->changes.size(), 4, timeout);
    // A removal carries the document's last known data, hence the new name and not "New".
    QCOMPARE(deliveries->changes.last(), QStringLiteral("removed id=new name=Renamed"));

    QTRY_VERIFY_WITH_TIMEOUT(foreign->done, timeout);
    QVERIFY(!foreign->error);
    // Absence can't be waited for with a condition. Once Bob's write is acknowledged, this pause
    // leaves time for a wrong fifth change to arrive before the count is checked again.
    QTest::qWait(300);
    QCOMPARE(deliveries->changes.size(), 4);
    // One existing document plus one added minus one removed leaves only "old".
    QCOMPARE(deliveries->lastDocuments.size(), 1);
    QVERIFY(deliveries->errors.isEmpty());
}

// Cuts the listener's stream twice and checks that the changes continue without gaps, repeats or
// errors reaching the callback.
void TestFirestore::listenerResumesAfterDroppedStream() {
    auto deliveries = std::make_shared<Deliveries>();
    ListenerRegistration registration =
        listen(m_aliceClient->collection(collectionName).whereField(QStringLiteral("userId"), m_alice.uid),
               deliveries);
    // The collection was empty when the listener started, so this is the first change. Joining the
    // list compares all of it, not just its last entry.
    auto first = add(*m_aliceClient, folder(QStringLiteral("one"), m_alice.uid, QStringLiteral("One")));
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->changes.join(QLatin1Char('|')),
                              QStringLiteral("added id=one name=One"), timeout);

    // Changes made while the stream is down arrive once it is back, each exactly once.
    registration.dropStreamForTesting();
    auto second = add(*m_aliceClient, folder(QStringLiteral("two"), m_alice.uid, QStringLiteral("Two")));
    // Waiting for the acknowledgement shows that ordinary writes still get through after the
    // listener's stream was dropped.
    QTRY_VERIFY_WITH_TIMEOUT(second->done, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->changes.size(), 2, timeout);
    QCOMPARE(deliveries->changes.last(), QStringLiteral("added id=two name=Two"));

    // A second drop shows that the recovery works repeatedly, with state already resumed once.
    registration.dropStreamForTesting();
    auto third = add(*m_aliceClient, folder(QStringLiteral("three"), m_alice.uid, QStringLiteral("Three")));
    QTRY_COMPARE_WITH_TIMEOUT(deliveries->changes.size(), 3, timeout);
    QCOMPARE(deliveries->changes.last(), QStringLiteral("added id=three name=Three"));
    // If the resumed stream replayed "one" or "two" as new, the extra lines would turn up during
    // this pause and push the count above 3.
    QTest::qWait(500);
    QCOMPARE(deliveries->changes.size(), 3);
    QCOMPARE(deliveries->lastDocuments.size(), 3);
    QVERIFY(deliveries->errors.isEmpty());
}

// Each `attempt` string selects a branch in the test. "give away" has no comparison of its own and
// is handled by the final else, so a new row without a branch would silently run that case.
void TestFirestore::rulesRefuseAnotherUser_data() {
    QTest::addColumn<QString>("attempt");
    QTest::newRow("read") << "read";
    QTest::newRow("update") << "update";
    QTest::newRow("delete") << "delete";
    QTest::newRow("create for another user") << "create";
    QTest::newRow("hand own document to another user") << "give away";
}

// Alice stores a document, one forbidden operation is tried, and both the error code and the
// unchanged state of her data are checked.
void TestFirestore::rulesRefuseAnotherUser() {
    QFETCH(QString, attempt);
    QString path;
    auto added =
        add(*m_aliceClient, folder(QStringLiteral("mine"), m_alice.uid, QStringLiteral("Mine")), &path);
    QTRY_VERIFY_WITH_TIMEOUT(added->done, timeout);
    QVERIFY(!added->error);
    const QString documentId = path.section(QLatin1Char('/'), -1);

    std::optional<core::Error> error;
    // Bob asks for Alice's documents by her uid. The query as a whole must fail; an empty list
    // without an error would not pass the check after the branches.
    if (attempt == QLatin1String("read")) {
        auto found =
            read(m_bobClient->collection(collectionName).whereField(QStringLiteral("userId"), m_alice.uid));
        QTRY_VERIFY_WITH_TIMEOUT(found->done, timeout);
        QVERIFY(found->documents.isEmpty());
        error = found->error;
    } else {
        auto outcome = std::make_shared<WriteOutcome>();
        // One completion callback serves all four write attempts, of which exactly one is started
        // per row.
        auto done = [outcome](const auto& e) {
            outcome->error = e;
            outcome->done = true;
        };
        // In the first three cases Bob acts: on Alice's document, or by creating one under her
        // uid. In the last, Alice is the writer and owns the document, but tries to change its
        // userId to Bob's.
        if (attempt == QLatin1String("update"))
            m_bobClient->collection(collectionName)
                .document(documentId)
                .updateData({{QStringLiteral("name"), QStringLiteral("Taken")}}, done);
        else if (attempt == QLatin1String("delete"))
            m_bobClient->collection(collectionName).document(documentId).deleteDocument(done);
        else if (attempt == QLatin1String("create"))
            m_bobClient->collection(collectionName)
                .addDocument(folder(QStringLiteral("planted"), m_alice.uid, QStringLiteral("P")), done);
        else
            m_aliceClient->collection(collectionName)
                .document(documentId)
                .updateData({{QStringLiteral("userId"), m_bob.uid}}, done);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, timeout);
        error = outcome->error;
    }
    QVERIFY2(error, "the emulator accepted what the rules forbid");
    QCOMPARE(error->code, permissionDenied);

    // Alice's documents are exactly as she wrote them.
    auto mine =
        read(m_aliceClient->collection(collectionName).whereField(QStringLiteral("userId"), m_alice.uid));
    QTRY_VERIFY_WITH_TIMEOUT(mine->done, timeout);
    QVERIFY(!mine->error);
    // Also catches a "create" that was reported as refused but stored anyway, as there would then
    // be two documents.
    QCOMPARE(mine->documents.size(), 1);
    QCOMPARE(mine->documents.first().data(),
             folder(QStringLiteral("mine"), m_alice.uid, QStringLiteral("Mine")));
}

// Each row creates a document and, if `update` isn't empty, then updates it. `accepted` is the
// expected result of the last of these writes; a row with an update always needs its creation to
// succeed.
void TestFirestore::rulesKeepDocumentsToTheirForm_data() {
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QVariantMap>("created");
    QTest::addColumn<QVariantMap>("update"); // empty: only the creation is tried
    QTest::addColumn<bool>("accepted");
    // "uid" in a row stands for the signed-in user's uid, filled in by the test.
    const QVariantMap folderDocument =
        folder(QStringLiteral("F1"), QStringLiteral("uid"), QStringLiteral("TmFtZQ=="));
    const QVariantMap noteDocument =
        note(QStringLiteral("N1"), QStringLiteral("uid"), QStringLiteral("Q29udGVudA=="));
    const QVariantMap none;

    QTest::newRow("folder as the program writes it") << collectionName << folderDocument << none << true;
    QTest::newRow("note as the program writes it") << notesCollectionName << noteDocument << none << true;
    // Shows that createdDate may be left out, whereas the rows further down show that additional
    // fields may not be put in.
    QTest::newRow("folder without createdDate")
        << collectionName << QVariantMap{{"id", "F1"}, {"userId", "uid"}, {"name", "TmFtZQ=="}} << none
        << true;
    // Together with "oversized content" below this pins the limit from both sides: 976000
    // characters are accepted, 976001 are refused.
    QTest::newRow("note content at its largest")
        << notesCollectionName << changed(noteDocument, {{"content", QString(976000, QLatin1Char('A'))}})
        << none << true;
    QTest::newRow("folder renamed") << collectionName << folderDocument << QVariantMap{{"name", "T3RoZXI="}}
                                    << true;
    QTest::newRow("note content and title changed")
        << notesCollectionName << noteDocument << QVariantMap{{"content", "TmV3"}, {"title", "TmV3"}} << true;

    QTest::newRow("another collection") << QStringLiteral("Other") << folderDocument << none << false;
    // The path becomes "FolderCollection/F1/Notes", a collection below document F1. The rules of
    // the outer collection must not extend to it.
    QTest::newRow("a collection inside a document")
        << collectionName + QStringLiteral("/F1/Notes") << folderDocument << none << false;
    // Both documents are well formed and owned by Alice; only the collection is wrong, so these
    // two rows show that each collection checks its own set of fields.
    QTest::newRow("folder fields among the notes") << notesCollectionName << folderDocument << none << false;
    QTest::newRow("note fields among the folders") << collectionName << noteDocument << none << false;
    QTest::newRow("extra field") << collectionName << changed(folderDocument, {{"color", "red"}}) << none
                                 << false;
    QTest::newRow("extra field on update")
        << notesCollectionName << noteDocument << QVariantMap{{"pinned", "yes"}} << false;
    QTest::newRow("number") << collectionName << changed(folderDocument, {{"name", 42}}) << none << false;
    QTest::newRow("Boolean content") << notesCollectionName << changed(noteDocument, {{"content", true}})
                                     << none << false;
    // The field is present but null, which must not count as text.
    QTest::newRow("null id") << collectionName << changed(folderDocument, {{"id", QVariant()}}) << none
                             << false;
    QTest::newRow("list folderId") << notesCollectionName
                                   << changed(noteDocument, {{"folderId", QVariantList{"quick_notes"}}})
                                   << none << false;
    QTest::newRow("number on update")
        << notesCollectionName << noteDocument << QVariantMap{{"title", 7}} << false;
    QTest::newRow("oversized content")
        << notesCollectionName << changed(noteDocument, {{"content", QString(976001, QLatin1Char('A'))}})
        << none << false;
    // 65537 is 64 * 1024 + 1. The lengths 257 and 65 in the rows below are likewise one above a
    // power of two.
    QTest::newRow("oversized title") << notesCollectionName
                                     << changed(noteDocument, {{"title", QString(65537, QLatin1Char('A'))}})
                                     << none << false;
    // Tries the length check on the update path: the creation uses the normal name and succeeds,
    // then the long name must be refused.
    QTest::newRow("oversized name") << collectionName << folderDocument
                                    << QVariantMap{{"name", QString(65537, QLatin1Char('A'))}} << false;
    QTest::newRow("oversized id") << collectionName
                                  << changed(folderDocument, {{"id", QString(257, QLatin1Char('x'))}}) << none
                                  << false;
    QTest::newRow("oversized folderId")
        << notesCollectionName << changed(noteDocument, {{"folderId", QString(257, QLatin1Char('x'))}})
        << none << false;
    QTest::newRow("oversized createdDate")
        << collectionName << changed(folderDocument, {{"createdDate", QString(65, QLatin1Char('2'))}}) << none
        << false;
    // The "id" field is fixed once the document exists, though the new value has a valid form.
    QTest::newRow("folder id changed")
        << collectionName << folderDocument << QVariantMap{{"id", "F2"}} << false;
    QTest::newRow("note id changed") << notesCollectionName << noteDocument << QVariantMap{{"id", "N2"}}
                                     << false;
}

void TestFirestore::rulesKeepDocumentsToTheirForm() {
    QFETCH(QString, collection);
    QFETCH(QVariantMap, created);
    QFETCH(QVariantMap, update);
    QFETCH(bool, accepted);
    // Replaces the "uid" placeholder, which the table has to use because it knows no account.
    // Since every row is then owned by Alice, a refusal comes from the document's form or place,
    // not from its owner.
    created[QStringLiteral("userId")] = m_alice.uid;

    QString path;
    auto added = add(*m_aliceClient, created, &path, collection);
    QTRY_VERIFY_WITH_TIMEOUT(added->done, timeout);
    std::optional<core::Error> error = added->error;
    if (!update.isEmpty()) {
        // Without a stored document the update would fail for another reason, and a refusal would
        // prove nothing about the updated fields.
        QVERIFY2(!error, error ? qPrintable(error->description) : "");
        auto updated = std::make_shared<WriteOutcome>();
        m_aliceClient->collection(collection)
            .document(path.section(QLatin1Char('/'), -1))
            .updateData(update, [updated](const auto& e) {
                updated->error = e;
                updated->done = true;
            });
        QTRY_VERIFY_WITH_TIMEOUT(updated->done, timeout);
        // From here on `error` describes the update, which is the write that `accepted` is about.
        error = updated->error;
    }
    if (accepted) {
        QVERIFY2(!error, error ? qPrintable(error->description) : "");
    } else {
        QVERIFY2(error, "the emulator accepted what the rules forbid");
        QCOMPARE(error->code, permissionDenied);
    }

    // What is stored is what was accepted, and nothing else.
    if (collection != collectionName && collection != notesCollectionName)
        return;
    auto found =
        read(m_aliceClient->collection(collection).whereField(QStringLiteral("userId"), m_alice.uid));
    QTRY_VERIFY_WITH_TIMEOUT(found->done, timeout);
    QVERIFY(!found->error);
    // A refused creation must leave nothing behind. A refused update goes on to the check below,
    // because its created document is still there.
    if (update.isEmpty() && !accepted) {
        QVERIFY(found->documents.isEmpty());
        return;
    }
    QCOMPARE(found->documents.size(), 1);
    // After a refused update the document must equal `created`, with no part of the update
    // applied. For an accepted row without an update, changed() merges an empty map and gives
    // `created` as well.
    QCOMPARE(found->documents.first().data(), accepted ? changed(created, update) : created);
}

// The listener counterpart of the refused read: Bob listens with a filter on Alice's uid while she
// has a matching document.
void TestFirestore::listenerOfAnotherUsersDocumentsIsRefused() {
    auto added = add(*m_aliceClient, folder(QStringLiteral("mine"), m_alice.uid, QStringLiteral("Mine")));
    QTRY_VERIFY_WITH_TIMEOUT(added->done, timeout);
    auto deliveries = std::make_shared<Deliveries>();
    listen(m_bobClient->collection(collectionName).whereField(QStringLiteral("userId"), m_alice.uid),
           deliveries);
    QTRY_VERIFY_WITH_TIMEOUT(!deliveries->errors.isEmpty(), timeout);
    QCOMPARE(deliveries->errors.first().code, permissionDenied);
    // Not even an empty snapshot may come before the refusal, as a consumer would take it for "no
    // documents".
    QCOMPARE(deliveries->snapshots, 0);
}

// Builds a configuration by hand, bypassing Configuration::load(), and gives it only a problem
// text. Writes and reads must then report that text through their callbacks instead of staying
// silent.
void TestFirestore::unconfiguredClientFailsClearly() {
    Configuration configuration;
    configuration.problem = QStringLiteral("no project id is configured");
    Client client(configuration);
    QVERIFY(!client.isConfigured());

    auto outcome = std::make_shared<WriteOutcome>();
    client.collection(collectionName)
        .addDocument(folder(QStringLiteral("x"), m_alice.uid, QStringLiteral("X")),
                     [outcome](const auto& error) {
                         outcome->error = error;
                         outcome->done = true;
                     });
    // Uses QTRY_VERIFY's default limit of five seconds, and allows for a callback that arrives
    // through the event loop, not during the call.
    QTRY_VERIFY(outcome->done);
    QVERIFY(outcome->error);
    QVERIFY(outcome->error->description.contains(QStringLiteral("no project id is configured")));

    auto found = read(client.collection(collectionName));
    QTRY_VERIFY(found->done);
    QVERIFY(found->error);
    // Called directly and not through listen(), so nothing is added to m_listeners. The
    // registration must be inactive as soon as it is returned.
    QVERIFY(
        !client.collection(collectionName).addSnapshotListener([](const auto&, const auto&) {}).isActive());
}

// Creates a QCoreApplication: the tests need an event loop for timers and network replies, but no
// display. The moc output is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFirestore)
#include "tst_firestore.moc"

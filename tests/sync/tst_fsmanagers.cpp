// The folder and note cloud stores against the real Cloud Firestore emulator (with the ownership
// rules): document fields, sealing, pending local changes and how they are sent, the listener's
// echo of this machine's writes, and which documents written by another client are taken over.
#include "common/cloudemulators.h"
#include "common/profilefixture.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/folderlsmanager.h"
#include "data/notelistcd.h"
#include "data/noteslsmanager.h"
#include "data/pendingchanges.h"
#include "data/shownfolder.h"
#include "sync/cloudconfiguration.h"
#include "sync/firestore/client.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"
#include "sync/sealedbytes.h"
#include "sync/sealedtext.h"

#include <QJsonArray>
#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <optional>

using namespace tivra;
using namespace tivra::sync;
using core::Result;
using data::FolderModel;
using data::Note;

// Runs the local stores, the queue of pending changes and both cloud stores together against a
// Firestore emulator. initTestCase() signs up two accounts, makes Alice the user and starts the
// listeners; the tests after it share those singletons and whatever records earlier tests left, so
// they work with fresh ids and put settings back. Saves made here go out through the queue, while
// foreign documents come in through post() or a second client. syncPoint() shows that those were
// handled before a test claims that nothing changed. The fromDocument tests call
// CloudRecordStore::open() directly and need no delivery.
Q_DECLARE_METATYPE(tivra::data::FolderModel)
Q_DECLARE_METATYPE(tivra::data::Note)

namespace {

// Milliseconds; the same limit serves the seal script, the hand-written wait loops and the QTRY
// macros.
constexpr int timeout = 20000;
// The gRPC status with which Firestore answers a request that its rules deny.
constexpr int permissionDenied = 7;

// The result has hyphens but no braces or spaces. eachChangeIsAnnouncedOnce() relies on the
// missing spaces when it splits its log entries, and tests rely on ids being new because the store
// is shared by the whole run.
QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

/// Seals `text` with the independent implementation in fixtures/seal.py.
QString sealIndependently(const QString& text, const QString& password) {
    QProcess process;
    // The password goes as an argument and the text through standard input; the write channel has
    // to be closed so that a script reading to the end of its input can go on.
    process.start(QStringLiteral("python3"), {QStringLiteral(TIVRA_SEAL_SCRIPT), password});
    process.write(text.toUtf8());
    process.closeWriteChannel();
    // A script that does not start, does not end in time or reports an error gives a null string,
    // so callers check for an empty result before they use it.
    if (!process.waitForFinished(timeout) || process.exitCode() != 0)
        return {};
    // Trimming drops the line end after the printed text, which is not part of the Base64.
    return QString::fromLatin1(process.readAllStandardOutput().trimmed());
}

/// A Firestore REST document body from text fields (and integer fields, given as qint64).
QByteArray restDocument(const QVariantMap& fields) {
    QJsonObject wire;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // The type of the variant decides the wire type, so a number has to be put in as qint64:
        // qint64(7) becomes integerValue "7", while a plain int 7 would go out as stringValue "7".
        // The REST format carries 64-bit integers as JSON strings, hence QString::number.
        if (it.value().typeId() == QMetaType::LongLong)
            wire.insert(it.key(), QJsonObject{{QStringLiteral("integerValue"),
                                               QString::number(it.value().toLongLong())}});
        else
            wire.insert(it.key(), QJsonObject{{QStringLiteral("stringValue"), it.value().toString()}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("fields"), wire}}).toJson(QJsonDocument::Compact);
}

// Turns a call with a completion into one that waits. T has to be named by the caller, since it
// can't be deduced from a lambda. The result is empty if the completion has not run in time.
template <typename T> std::optional<Result<T>> await(const std::function<void(core::Completion<T>)>& start) {
    // Shared with the completion, which may still run after a timeout has ended this function; a
    // reference to a local variable would dangle then.
    auto outcome = std::make_shared<std::optional<Result<T>>>();
    start([outcome](const Result<T>& result) { *outcome = result; });
    // qWait() runs the event loop, without which a queued completion could not arrive. In steps of
    // 10 ms the limit of 20000 makes at most 2000 rounds, and none if the completion ran inside
    // start().
    for (int waited = 0; !*outcome && waited < timeout; waited += 10)
        QTest::qWait(10);
    return *outcome;
}

// Reads the folders afresh through the store's own fetch. A failed or late fetch comes back as an
// empty list, so tests for presence compare a count with 1 rather than look at the fetch itself.
QList<FolderModel> localFolders() {
    auto result =
        await<QList<FolderModel>>([](auto done) { data::FolderLSManager::shared().fetchAllFolders(done); });
    return result && result->isSuccess() ? result->value() : QList<FolderModel>{};
}

// The note counterpart of localFolders(), with the same empty list for a failed or late fetch.
QList<Note> localNotes() {
    auto result = await<QList<Note>>([](auto done) { data::NotesLSManager::shared().fetchAllNotes(done); });
    return result && result->isSuccess() ? result->value() : QList<Note>{};
}

/// Local changes not yet sent (refused ones left out).
int pendingCount() {
    const data::PendingChanges& pending = data::PendingChanges::shared();
    // Both entities are added up because folders and notes share one queue. A count of 0 means
    // that nothing waits, which a refused change also satisfies, so tests that care look at the
    // cloud document as well.
    return int(pending.waiting(data::FolderListCD::entityName).size() +
               pending.waiting(data::NoteListCD::entityName).size());
}

/// Records the ids of the records whose change the cloud refused for good, while it lives.
struct Refusals {
    Refusals() {
        // The lambda holds this and the connection has no receiver object that would end it, so
        // the destructor must disconnect; a later signal would otherwise write into a dead object.
        // For the same reason the struct must stay where it was built and not be copied.
        connection = QObject::connect(&data::PendingChanges::shared(), &data::PendingChanges::changeRefused,
                                      [this](const QString&, const QString& id) { ids << id; });
    }
    ~Refusals() { QObject::disconnect(connection); }
    QStringList ids;
    QMetaObject::Connection connection;
};

// Counts instead of searching, so that a record stored twice shows up as 2. It takes any list
// whose elements have an id, here folders and notes.
int countWithId(const auto& records, const QString& id) {
    return int(
        std::count_if(records.begin(), records.end(), [&](const auto& record) { return record.id == id; }));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and they share one profile,
// one emulator and one pair of listeners. A test must therefore leave cloud sync on, Alice as the
// user and no change waiting, or the tests after it start from a different state.
class TestFSManagers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void folderFromDocument_data();
    void folderFromDocument();
    void noteFromDocument_data();
    void noteFromDocument();
    void hostileDocumentsAreRefusedCheaply_data();
    void hostileDocumentsAreRefusedCheaply();

    void folderWriteIsSealedAndComesBackOnce();
    void noteWriteIsSealedAndComesBackOnce();
    void quickEditsReachTheDocumentAsLastStored();
    void documentsOfAnotherClientAreTakenOver_data();
    void documentsOfAnotherClientAreTakenOver();
    void notesOfFoldersNotHereShowInQuickNotes();
    void duplicatedIdKeepsOneRecord();
    void remoteModifyAndRemoveReachTheStore();
    void addedForStoredRecord_data();
    void addedForStoredRecord();
    void pendingLocalChangeIsNeverReplaced();
    void recordsWithoutDocumentsAreCreated();
    void changesWaitForAUser();
    void refusedChangeDoesNotHoldUpLaterOnes();
    void eachChangeIsAnnouncedOnce();
    void anotherUserCannotReadOrChange();
    void openedDocumentsAreNotOpenedAgain();

private:
    int post(const QString& collection, const QVariantMap& fields, const QString& documentId = QString());
    void syncPoint();
    bool restartListeners();
    QList<firestore::DocumentSnapshot> stored(const QString& collection, const QString& id);
    QString restPath(const QString& collection) const;
    int documentCount(const QString& collection);

    std::unique_ptr<ProfileFixture> m_profile;
    CloudEmulators::Account m_alice;
    CloudEmulators::Account m_bob;
    // One entry per emitted signal, however many ids it carries. Tests clear it right before the
    // action they watch.
    QStringList m_announced;
    QStringList m_announcedIds; ///< each announced id, after the name of its signal
};

void TestFSManagers::initTestCase() {
    m_profile = std::make_unique<ProfileFixture>();
    // load() answers with a text that describes the problem, empty when the emulators can be used.
    const QString problem = CloudEmulators::load();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Documents of an earlier run would otherwise be delivered to the listeners and counted by
    // documentCount().
    QVERIFY(CloudEmulators::wipeFirestore());
    // The random local part gives each run new accounts, so that signing up does not meet an
    // address that is already taken.
    m_alice = CloudEmulators::signUp(newId() + QStringLiteral("@alice.test"), QStringLiteral("secret-1"));
    m_bob = CloudEmulators::signUp(newId() + QStringLiteral("@bob.test"), QStringLiteral("secret-2"));
    QVERIFY(!m_alice.uid.isEmpty() && !m_bob.uid.isEmpty());

    // User, sync switch and token are set before configureDefault() and registerCloudStores(), so
    // that the client and the stores find them in place from their first use.
    core::Settings::shared().setUserID(m_alice.uid);
    core::Settings::shared().setCloudSyncActive(true);
    qputenv(CloudConfiguration::emulatorIdTokenVariable, m_alice.idToken.toUtf8());
    CloudConfiguration::configureDefault();
    QVERIFY(firestore::Client::shared().isConfigured());
    CloudConfiguration::registerCloudStores();

    // Builds one slot per signal. The name is kept as a pointer, which holds because callers pass
    // string literals. Each call logs the signal once in m_announced and once per id in
    // m_announcedIds, as in "notesAdded <id>".
    const auto record = [this](const char* name) {
        return [this, name](const QStringList& ids) {
            m_announced << QString::fromLatin1(name);
            for (const QString& id : ids)
                m_announcedIds << QStringLiteral("%1 %2").arg(QString::fromLatin1(name), id);
        };
    };
    auto& folders = data::FolderLSManager::shared();
    auto& notes = data::NotesLSManager::shared();
    // Connected before the listeners start, so that nothing a first delivery changes goes
    // unrecorded.
    connect(&folders, &data::FolderLSManager::foldersAdded, this, record("foldersAdded"));
    connect(&folders, &data::FolderLSManager::foldersChanged, this, record("foldersChanged"));
    connect(&folders, &data::FolderLSManager::foldersRemoved, this, record("foldersRemoved"));
    connect(&notes, &data::NotesLSManager::notesAdded, this, record("notesAdded"));
    connect(&notes, &data::NotesLSManager::notesChanged, this, record("notesChanged"));
    connect(&notes, &data::NotesLSManager::notesRemoved, this, record("notesRemoved"));
    FolderFSManager::shared().startListening();
    NotesFSManager::shared().startListening();
    // The first delivery lists what the cloud already holds. Waiting for it on both listeners
    // keeps it from mixing with the changes the first tests make.
    QTRY_VERIFY_WITH_TIMEOUT(FolderFSManager::shared().firstSnapshotApplied(), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(NotesFSManager::shared().firstSnapshotApplied(), timeout);
}

// Asks the cloud, not the local store, for Alice's documents with this id. It returns a list so
// that a second document for one record is seen. An error or a timeout gives an empty list, which
// is why many callers repeat the question through QTRY_COMPARE.
QList<firestore::DocumentSnapshot> TestFSManagers::stored(const QString& collection, const QString& id) {
    auto documents = std::make_shared<std::optional<QList<firestore::DocumentSnapshot>>>();
    firestore::Client::shared()
        .collection(collection)
        .whereField(QStringLiteral("id"), id)
        .whereField(QStringLiteral("userId"), m_alice.uid)
        .getDocuments([documents](const auto& found, const auto& error) {
            *documents = error ? QList<firestore::DocumentSnapshot>{} : found;
        });
    for (int waited = 0; !documents->has_value() && waited < timeout; waited += 10)
        QTest::qWait(10);
    return documents->value_or(QList<firestore::DocumentSnapshot>{});
}

/// Writes a document the way another program would (the REST API, Alice's token); returns the
/// HTTP status.
int TestFSManagers::post(const QString& collection, const QVariantMap& fields, const QString& documentId) {
    QNetworkAccessManager manager;
    QUrl url(restPath(collection));
    // With a documentId the caller chooses the document's name; without one the server makes it
    // up. duplicatedIdKeepsOneRecord() needs the choice to control the path order.
    if (!documentId.isEmpty())
        url.setQuery(QStringLiteral("documentId=") + documentId);
    QNetworkRequest request{url};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Alice's token makes the ownership rules apply as they do to any client, so a status of 200
    // also says that the rules let the document through.
    request.setRawHeader("Authorization", "Bearer " + m_alice.idToken.toUtf8());
    QNetworkReply* reply = manager.post(request, restDocument(fields));
    QEventLoop loop;
    // Connecting after post() misses nothing, since the reply finishes from the event loop. That
    // loop also serves the listeners, so the document just written may already be handled here
    // when this function returns.
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Without an HTTP answer the attribute is invalid and toInt() gives 0, so a comparison with
    // 200 fails as it should.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

/// Writes one good folder and one good note elsewhere and waits until both are here: every
/// document written before them has been delivered and handled.
void TestFSManagers::syncPoint() {
    // One marker for each collection is needed because folders and notes have separate listeners,
    // and one says nothing about the progress of the other. The markers are well formed and sealed
    // with Alice's uid, so they are taken over in any case.
    const QString folderId = newId();
    const QString noteId = newId();
    QCOMPARE(post(FolderFSManager::collectionName, {{"id", folderId},
                                                    {"userId", m_alice.uid},
                                                    {"name", SealedText::seal("marker", m_alice.uid).text},
                                                    {"createdDate", "2024-06-01T08:00:00Z"}}),
             200);
    QCOMPARE(post(NotesFSManager::collectionName, {{"id", noteId},
                                                   {"title", SealedText::seal("marker", m_alice.uid).text},
                                                   {"createdDate", "2024-06-01 08:00:00 +0000"},
                                                   {"content", SealedText::seal("", m_alice.uid).text},
                                                   {"folderId", "quick_notes"},
                                                   {"userId", m_alice.uid}}),
             200);
    // The markers stay in the local store and in the cloud, so tests count by id and not by total.
    // A check that fails in this helper marks the test as failed but returns from the helper
    // alone.
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(localFolders(), folderId), 1, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(localNotes(), noteId), 1, timeout);
}

QString TestFSManagers::restPath(const QString& collection) const {
    // The same path serves for creating a document with POST and for listing the collection with
    // GET; "(default)" is the name Firestore gives to a project's standard database.
    return QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents/%3")
        .arg(CloudEmulators::firestoreHost(), QLatin1String(CloudEmulators::project), collection);
}

/// Every document of a collection, whoever owns it (the emulator's administrator view).
int TestFSManagers::documentCount(const QString& collection) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(restPath(collection))};
    // The Firestore emulator takes the token "owner" as an administrator and skips the rules, so
    // documents are visible that no signed-in user could list.
    request.setRawHeader("Authorization", "Bearer owner");
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    // An empty collection is answered without a "documents" member, which reads as an empty array
    // and thus 0.
    return int(answer.value(QStringLiteral("documents")).toArray().size());
}

// The rows start from one complete document and change one thing in it, so that the expected
// problem has a single cause. "problem" is a part of the message, not the whole of it, and an
// empty one means that the document is accepted and compared with "expected".
void TestFSManagers::folderFromDocument_data() {
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("removal");
    QTest::addColumn<QString>("problem"); // empty: taken over
    QTest::addColumn<FolderModel>("expected");
    // The uid of the owner is the password for sealing, so "uid-1" has to agree with the userId
    // field and with the uid column for the name to open.
    const QString sealed = SealedText::seal(QStringLiteral("Work"), QStringLiteral("uid-1")).text;
    const QVariantMap full{
        {"id", "F1"}, {"userId", "uid-1"}, {"name", sealed}, {"createdDate", "2024-05-01T10:00:00Z"}};
    QTest::newRow("all fields") << full << "uid-1" << false << ""
                                << FolderModel{"F1", "uid-1", "Work", "2024-05-01T10:00:00Z"};
    // The creation date is the one field that may be missing; it becomes an empty text, while a
    // missing id or a name that does not open refuses the document.
    QVariantMap noDate = full;
    noDate.remove("createdDate");
    QTest::newRow("no createdDate") << noDate << "uid-1" << false << ""
                                    << FolderModel{"F1", "uid-1", "Work", ""};
    // The same document read for "uid-2" is refused because of its owner field, before the
    // question of keys matters.
    QTest::newRow("another user's") << full << "uid-2" << false << "\"userId\"" << FolderModel{};
    // Here the owner field is right and the seal is not: the document says "uid-1", but its name
    // was sealed for "uid-2".
    QVariantMap otherKey = full;
    otherKey["name"] = SealedText::seal(QStringLiteral("Work"), QStringLiteral("uid-2")).text;
    QTest::newRow("sealed with another key")
        << otherKey << "uid-1" << false << "\"name\" does not open" << FolderModel{};
    QVariantMap plain = full;
    plain["name"] = "Work";
    QTest::newRow("name not sealed") << plain << "uid-1" << false << "\"name\" does not open"
                                     << FolderModel{};
    QVariantMap number = full;
    // qint64 stands for a Firestore integer. The id is not converted to the text "7"; a field of
    // the wrong type counts as unusable.
    number["id"] = qint64(7);
    QTest::newRow("id not text") << number << "uid-1" << false << "\"id\"" << FolderModel{};
    QVariantMap noId = full;
    noId.remove("id");
    QTest::newRow("no id") << noId << "uid-1" << false << "\"id\"" << FolderModel{};
    QVariantMap emptyId = full;
    emptyId["id"] = "";
    QTest::newRow("empty id") << emptyId << "uid-1" << false << "\"id\"" << FolderModel{};
    // An id of blanks is not empty, so it needs a rule of its own. The second row shows that the
    // rule holds for a removal too.
    QVariantMap blankId = full;
    blankId["id"] = " \t ";
    QTest::newRow("white-space id") << blankId << "uid-1" << false << "white space" << FolderModel{};
    QTest::newRow("white-space id, removal") << blankId << "uid-1" << true << "white space" << FolderModel{};
    // Going through reservedIds() covers an id that is added to the list later. Both directions
    // are refused: a document with such an id may neither create a folder nor, by being deleted,
    // remove one.
    for (const QString& reserved : FolderFSManager::reservedIds()) {
        QVariantMap builtIn = full;
        builtIn["id"] = reserved;
        QTest::newRow(qPrintable("reserved id " + reserved))
            << builtIn << "uid-1" << false << "reserved" << FolderModel{};
        QTest::newRow(qPrintable("reserved id " + reserved + ", removal"))
            << builtIn << "uid-1" << true << "reserved" << FolderModel{};
    }
    // The sealed text opens, and what it holds is blank. That is no reason for refusal: ids must
    // not be blank, names may be.
    QVariantMap blankName = full;
    blankName["name"] = SealedText::seal(QStringLiteral(" \t"), QStringLiteral("uid-1")).text;
    QTest::newRow("blank name taken over as it is")
        << blankName << "uid-1" << false << "" << FolderModel{"F1", "uid-1", " \t", "2024-05-01T10:00:00Z"};
    // "plain" carries the unsealed name "Work", which is refused above when the document is added.
    // For a removal the sealed fields are not opened, so the name passes through as it stands and
    // the expected folder shows "Work".
    QTest::newRow("removal needs no sealed field")
        << plain << "uid-1" << true << "" << FolderModel{"F1", "uid-1", "Work", "2024-05-01T10:00:00Z"};
}

void TestFSManagers::folderFromDocument() {
    QFETCH(QVariantMap, fields);
    QFETCH(QString, uid);
    QFETCH(bool, removal);
    QFETCH(QString, problem);
    QFETCH(FolderModel, expected);
    const firestore::DocumentSnapshot document(QStringLiteral("FolderCollection/x"), fields, {});
    // "name" is listed as the one sealed field. The reserved ids are handed in by the caller,
    // since they are a rule of folders and not of records in general.
    const auto opened = CloudRecordStore::open(document, {QStringLiteral("name")}, uid, removal,
                                               FolderFSManager::reservedIds());
    // Two cases in one check: if no problem is expected there must be none at all, otherwise the
    // message must contain the expected part.
    QVERIFY2(problem.isEmpty() ? opened.problem.isEmpty() : opened.problem.contains(problem),
             qPrintable(opened.problem));
    // A refused document has no fields worth comparing, so the model is built for accepted ones
    // alone.
    if (problem.isEmpty())
        QCOMPARE(FolderFSManager::folderFrom(opened.fields), expected);
}

// Rows made like those for folders, with two sealed fields in place of one. The expected notes
// show the state after opening, readyFields() and noteFrom() together, so a row can differ from
// its document in folder, title or content and still be accepted.
void TestFSManagers::noteFromDocument_data() {
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QString>("problem"); // empty: taken over
    QTest::addColumn<Note>("expected");
    const QString title = SealedText::seal(QStringLiteral("Groceries"), QStringLiteral("uid-1")).text;
    const QString content =
        SealedText::seal(QStringLiteral("<div>milk 🥛</div>"), QStringLiteral("uid-1")).text;
    const QVariantMap full{{"id", "N1"},
                           {"title", title},
                           {"createdDate", "2024-05-01 10:00:00 +0000"},
                           {"content", content},
                           {"folderId", "quick_notes"},
                           {"userId", "uid-1"}};
    QTest::newRow("all fields")
        << full << "" << Note{"N1",          "Groceries", "2024-05-01 10:00:00 +0000", "<div>milk 🥛</div>",
                              "quick_notes", "uid-1"};
    // folderId is treated more gently than id or userId: missing, not a text or blank, it turns
    // into "quick_notes" instead of refusing the note. A folder id that is a proper text stays,
    // even if no such folder is stored.
    QVariantMap noFolder = full;
    noFolder.remove("folderId");
    // A note without a folder is a Quick Note; one of a folder not stored here keeps its folder.
    QTest::newRow("no folderId") << noFolder << "" << Note{"N1",
                                                           "Groceries",
                                                           "2024-05-01 10:00:00 +0000",
                                                           "<div>milk 🥛</div>",
                                                           "quick_notes",
                                                           "uid-1"};
    QVariantMap numberFolder = full;
    numberFolder["folderId"] = qint64(7);
    QTest::newRow("folderId not text")
        << numberFolder << ""
        << Note{"N1",          "Groceries", "2024-05-01 10:00:00 +0000", "<div>milk 🥛</div>",
                "quick_notes", "uid-1"};
    QVariantMap blankFolder = full;
    blankFolder["folderId"] = "  ";
    QTest::newRow("folderId blank") << blankFolder << "" << Note{"N1",
                                                                 "Groceries",
                                                                 "2024-05-01 10:00:00 +0000",
                                                                 "<div>milk 🥛</div>",
                                                                 "quick_notes",
                                                                 "uid-1"};
    QVariantMap unknownFolder = full;
    unknownFolder["folderId"] = "F-not-here";
    QTest::newRow("folderId of a folder not stored")
        << unknownFolder << ""
        << Note{"N1",         "Groceries", "2024-05-01 10:00:00 +0000", "<div>milk 🥛</div>",
                "F-not-here", "uid-1"};
    // A title past the rules is cut as a typed one is: the note is kept.
    const QString accents(60000, QChar(0x0301));
    QVariantMap longTitle = full;
    longTitle["title"] = SealedText::seal("a" + accents, QStringLiteral("uid-1")).text;
    QTest::newRow("title of endless accents cut") << longTitle << "" << Note{"N1",
                                                                             "a" + accents.left(799),
                                                                             "2024-05-01 10:00:00 +0000",
                                                                             "<div>milk 🥛</div>",
                                                                             "quick_notes",
                                                                             "uid-1"};
    // An empty title is sealed like any other text; it opens to an empty text and is kept, in
    // contrast to a field that can't be opened.
    QVariantMap emptyTitle = full;
    emptyTitle["title"] = SealedText::seal("", QStringLiteral("uid-1")).text;
    QTest::newRow("empty title kept")
        << emptyTitle << ""
        << Note{"N1", "", "2024-05-01 10:00:00 +0000", "<div>milk 🥛</div>", "quick_notes", "uid-1"};
    // The value is valid Base64 without the form of a sealed text, so decoding it succeeds and
    // opening it does not.
    QVariantMap garbage = full;
    garbage["content"] = QStringLiteral("bm90IHNlYWxlZA==");
    QTest::newRow("garbage content") << garbage << "\"content\" does not open" << Note{};
    // A missing sealed field gives the same problem text as one that fails to open; it is not read
    // as an empty content.
    QVariantMap noContent = full;
    noContent.remove("content");
    QTest::newRow("no content") << noContent << "\"content\" does not open" << Note{};
    // The owner must be a text to be compared with the user's uid; a number refuses the note.
    QVariantMap numbers = full;
    numbers["userId"] = qint64(2);
    QTest::newRow("userId not text") << numbers << "\"userId\"" << Note{};
    // The content is correctly sealed, so opening gives no protection against its markup. Of the
    // three elements the div remains, without its onclick attribute; the meta element and the
    // script with its text are gone, which leaves "<div>milk</div>".
    QVariantMap hostile = full;
    hostile["content"] =
        SealedText::seal(
            QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=https://evil.example/\">"
                           "<div onclick=\"x()\">milk</div><script>x()</script>"),
            QStringLiteral("uid-1"))
            .text;
    QTest::newRow("hostile content is sanitized")
        << hostile << ""
        << Note{"N1", "Groceries", "2024-05-01 10:00:00 +0000", "<div>milk</div>", "quick_notes", "uid-1"};
}

void TestFSManagers::noteFromDocument() {
    QFETCH(QVariantMap, fields);
    QFETCH(QString, problem);
    QFETCH(Note, expected);
    const firestore::DocumentSnapshot document(QStringLiteral("NotesCollection/x"), fields, {});
    // The order of the field names is the order of opening, title before content.
    // hostileDocumentsAreRefusedCheaply() counts on the same order.
    const auto opened =
        CloudRecordStore::open(document, {QStringLiteral("title"), QStringLiteral("content")}, "uid-1");
    QVERIFY2(problem.isEmpty() ? opened.problem.isEmpty() : opened.problem.contains(problem),
             qPrintable(opened.problem));
    if (!problem.isEmpty())
        return;
    // readyFields() changes the fields in place, hence the copy of the constant result. It returns
    // an empty text when the fields can be used, and it has to run before noteFrom(), which builds
    // the note from what it left.
    firestore::DocumentData ready = opened.fields;
    QCOMPARE(NotesFSManager::readyFields(ready), QString());
    QCOMPARE(NotesFSManager::noteFrom(ready), expected);
}

// "derivations" counts the keys derived up to the refusal. The rows that can be told by their form
// expect 0, and the two that need the keys expect two for each sealed field tried.
void TestFSManagers::hostileDocumentsAreRefusedCheaply_data() {
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("derivations"); // keys derived before it was refused
    const QString uid = QStringLiteral("uid-1");
    const QString title = SealedText::seal(QStringLiteral("Groceries"), uid).text;
    const QString content = SealedText::seal(QStringLiteral("<p>milk</p>"), uid).text;
    const QVariantMap full{{"id", "N1"},
                           {"title", title},
                           {"createdDate", "2024-05-01 10:00:00 +0000"},
                           {"content", content},
                           {"folderId", "quick_notes"},
                           {"userId", uid}};
    // The raw bytes behind the Base64, so that rows can change one place in a valid sealed text.
    // The rows treat the first 34 bytes as the header and the last 32 as the tag, with the
    // encrypted text between them.
    const QByteArray sealed = SealedText::decodeBase64(content);
    // Works on a copy of the full document, so the rows do not affect each other. An invalid
    // QVariant, used for the missing content, replaces the value but leaves the key in the map.
    auto with = [&](const QString& field, const QVariant& value) {
        QVariantMap fields = full;
        fields.insert(field, value);
        return fields;
    };
    auto bytes = [](const QByteArray& raw) { return QString::fromLatin1(raw.toBase64()); };

    // Told from the form alone: no key is derived, not even for the good title before it.
    QTest::newRow("content not Base64") << with("content", "<p>milk</p>") << "\"content\" does not open" << 0;
    QTest::newRow("content not sealed")
        << with("content", "bm90IHNlYWxlZA==") << "\"content\" does not open" << 0;
    QTest::newRow("content missing") << with("content", QVariant()) << "\"content\" does not open" << 0;
    QTest::newRow("content a number") << with("content", qint64(7)) << "\"content\" does not open" << 0;
    // Replaces the first byte, which holds the version, and keeps the rest; the refusal names the
    // format and not the keys.
    QTest::newRow("version 2") << with("content", bytes(QByteArray(1, 0x02) + sealed.mid(1)))
                               << "unknown format" << 0;
    // Replaces the second byte, which tells whether the keys come from a password. With 0x00 there
    // they do not, so a password can't open the text.
    QTest::newRow("keys not from a password")
        << with("content", bytes(sealed.left(1) + QByteArray(1, 0x00) + sealed.mid(2)))
        << "not sealed with a password" << 0;
    // 34 + 32 = 66 bytes with nothing encrypted between them. Even an empty text is longer when
    // sealed, so this length is refused by itself.
    QTest::newRow("header and tag only")
        << with("content", bytes(sealed.left(34) + sealed.right(32))) << "\"content\"" << 0;
    // 34 + 8 + 32 = 74 bytes. The middle is not a whole number of blocks, which the length shows
    // without any key.
    QTest::newRow("half a block") << with("content", bytes(sealed.left(34 + 8) + sealed.right(32)))
                                  << "\"content\"" << 0;
    // Dropping the last byte moves the tag's border by one, so the part left for encrypted data is
    // no longer a whole number of blocks.
    QTest::newRow("one byte short") << with("content", bytes(sealed.chopped(1))) << "\"content\"" << 0;
    // The added bytes alone reach the maximum, so the whole is longer than allowed although its
    // first bytes are those of a valid text. The length must be checked before the costly work, or
    // a large document would be processed for nothing.
    QTest::newRow("longer than a document holds")
        << with("content", bytes(sealed + QByteArray(SealedText::maxSealedLength, 'x'))) << "unknown format"
        << 0;
    // Sealed texts in form: only the keys tell, and opening stops at the first that fails.
    QTest::newRow("title sealed with another key")
        << with("title", SealedText::seal(QStringLiteral("Groceries"), QStringLiteral("uid-2")).text)
        << "authentication failure" << 2;
    // Flips the lowest bit of byte 40, which lies behind the 34 bytes of header and so in the
    // encrypted part. Title opens with two derivations, the content needs two more before its tag
    // proves wrong: four in all.
    QTest::newRow("content changed")
        << with("content", bytes(sealed.left(40) + QByteArray(1, char(sealed.at(40) ^ 1)) + sealed.mid(41)))
        << "authentication failure" << 4;
}

void TestFSManagers::hostileDocumentsAreRefusedCheaply() {
    QFETCH(QVariantMap, fields);
    QFETCH(QString, problem);
    QFETCH(int, derivations);
    const firestore::DocumentSnapshot document(QStringLiteral("NotesCollection/x"), fields, {});
    // The counter runs for the whole process, so the test takes a difference. open() works without
    // returning to the event loop, so the listeners can't add derivations of their own between the
    // two readings.
    const quint64 before = SealedBytes::keyDerivations();
    const auto opened =
        CloudRecordStore::open(document, {QStringLiteral("title"), QStringLiteral("content")}, "uid-1");
    QCOMPARE(SealedBytes::keyDerivations() - before, quint64(derivations));
    QVERIFY2(opened.problem.contains(problem), qPrintable(opened.problem));
    // Only a refusal that took the keys to find is worth remembering.
    QCOMPARE(opened.problemFromKeys, derivations > 0);
}

void TestFSManagers::folderWriteIsSealedAndComesBackOnce() {
    // The name has characters outside ASCII, so that sealing, sending and opening have to keep the
    // UTF-8 intact.
    const FolderModel folder{newId(), m_alice.uid, QStringLiteral("Récits ✍️"),
                             QStringLiteral("2024-05-01T10:00:00Z")};
    m_announced.clear();
    auto result =
        await<bool>([&](auto done) { data::FolderLSManager::shared().addFolder(folder, true, done); });
    QVERIFY(result && result->isSuccess() && result->value());

    // Stored here, the window hears of it at once; the cloud gets one document, and its echo
    // adds no second folder.
    QVERIFY(m_announced.contains("foldersAdded"));
    // The document is awaited first and the empty queue second: the document can be visible in the
    // cloud before its confirmation has cleared the pending change.
    QTRY_COMPARE_WITH_TIMEOUT(stored(FolderFSManager::collectionName, folder.id).size(), 1, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);
    QCOMPARE(countWithId(localFolders(), folder.id), 1);

    const auto documents = stored(FolderFSManager::collectionName, folder.id);
    const firestore::DocumentData data = documents.first().data();
    // The keys come out in alphabetical order, so the expected list is written that way. Comparing
    // the whole list also shows that no further field goes out, such as an unsealed copy of the
    // name.
    QCOMPARE(QStringList(data.keys()), (QStringList{"createdDate", "id", "name", "userId"}));
    QCOMPARE(data.value("id").toString(), folder.id);
    QCOMPARE(data.value("userId").toString(), m_alice.uid);
    QCOMPARE(data.value("createdDate").toString(), folder.createdDate);
    // Two checks belong together: the stored name is not the plain text, and it opens to the plain
    // text with the owner's uid.
    QVERIFY(data.value("name").toString() != folder.name);
    QCOMPARE(SealedText::open(data.value("name").toString(), m_alice.uid).text, folder.name);

    // A rename goes to the same document and comes back as a modification.
    FolderModel renamed = folder;
    renamed.name = QStringLiteral("Essays");
    // Cleared again, so that the check for foldersChanged can't be met by a signal from the
    // creation above.
    m_announced.clear();
    result =
        await<bool>([&](auto done) { data::FolderLSManager::shared().updateFolder(renamed, true, done); });
    QVERIFY(result && result->isSuccess() && result->value());
    QVERIFY(m_announced.contains("foldersChanged"));
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);
    const auto after = stored(FolderFSManager::collectionName, folder.id);
    // Still one document: the rename updated the one that the creation made instead of adding a
    // second.
    QCOMPARE(after.size(), 1);
    QCOMPARE(SealedText::open(after.first().stringValue("name"), m_alice.uid).text, QStringLiteral("Essays"));
    QCOMPARE(countWithId(localFolders(), folder.id), 1);
}

void TestFSManagers::noteWriteIsSealedAndComesBackOnce() {
    // The note starts without content and gets it through a separate update. Two changes of one
    // record are queued in quick succession, and the cloud must end with one document that holds
    // both.
    Note note{newId(),   QStringLiteral("Groceries"), QStringLiteral("2024-05-01 10:00:00 +0000"),
              QString(), data::quickNotesFolderId,    m_alice.uid};
    m_announced.clear();
    auto result = await<bool>([&](auto done) { data::NotesLSManager::shared().addNote(note, true, done); });
    QVERIFY(result && result->isSuccess() && result->value());
    note.content = QStringLiteral("<div><b>milk</b> and bread</div>");
    result =
        await<bool>([&](auto done) { data::NotesLSManager::shared().updateNoteContent(note, true, done); });
    QVERIFY(result && result->isSuccess() && result->value());

    QVERIFY(m_announced.contains("notesChanged"));
    QVERIFY(m_announced.contains("notesAdded"));
    // Once nothing waits, the document is as last stored, so the checks below can read it without
    // waiting again.
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);
    const QList<Note> notes = localNotes();
    QCOMPARE(countWithId(notes, note.id), 1);

    const auto documents = stored(NotesFSManager::collectionName, note.id);
    QCOMPARE(documents.size(), 1);
    const firestore::DocumentData data = documents.first().data();
    // The same exact check as for folders, with title and content as the sealed fields; folder and
    // date are readable in the cloud.
    QCOMPARE(QStringList(data.keys()),
             (QStringList{"content", "createdDate", "folderId", "id", "title", "userId"}));
    QCOMPARE(data.value("folderId").toString(), data::quickNotesFolderId);
    QCOMPARE(data.value("createdDate").toString(), note.createdDate);
    QCOMPARE(SealedText::open(data.value("title").toString(), m_alice.uid).text, note.title);
    QCOMPARE(SealedText::open(data.value("content").toString(), m_alice.uid).text, note.content);
}

void TestFSManagers::quickEditsReachTheDocumentAsLastStored() {
    // Edits as typing makes them: each is handed to the store's writer before the one before it
    // is sent. Every change goes with the record its own write stored, and the document ends
    // with the last text, the rest of the record as stored.
    Note note{newId(),   QStringLiteral("Typing"), QStringLiteral("2024-05-02 10:00:00 +0000"),
              QString(), data::quickNotesFolderId, m_alice.uid};
    // The creation is awaited, so the edits below find a stored note; the edits themselves are not
    // awaited one by one.
    QVERIFY(await<bool>([&](auto done) {
                data::NotesLSManager::shared().addNote(note, true, done);
            })->isSuccess());
    // On the heap, since the completions run later from the event loop and may outlive this
    // function if a check ends it early.
    auto saved = std::make_shared<int>(0);
    const QString typed = QStringLiteral("abcdefgh");
    // Eight updates, "a", "ab" and so on up to "abcdefgh", all handed over before the event loop
    // runs again.
    for (qsizetype i = 1; i <= typed.size(); ++i) {
        note.content = QStringLiteral("<div>%1</div>").arg(typed.left(i));
        data::NotesLSManager::shared().updateNoteContent(note, true, [saved](const Result<bool>& result) {
            if (result.isSuccess() && result.value())
                ++*saved;
        });
    }
    // Every one of the eight writes has to succeed in the local store, even those whose text was
    // soon replaced. After that the queue may still be sending, hence the second wait.
    QTRY_COMPARE_WITH_TIMEOUT(*saved, int(typed.size()), timeout);
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);
    const auto documents = stored(NotesFSManager::collectionName, note.id);
    QCOMPARE(documents.size(), 1);
    QCOMPARE(SealedText::open(documents.first().stringValue("content"), m_alice.uid).text,
             QStringLiteral("<div>abcdefgh</div>"));
    // The edits carried content; title, date and folder are compared to show that sending them did
    // not blank or change the other fields.
    QCOMPARE(SealedText::open(documents.first().stringValue("title"), m_alice.uid).text, note.title);
    QCOMPARE(documents.first().stringValue("createdDate"), note.createdDate);
    QCOMPARE(documents.first().stringValue("folderId"), data::quickNotesFolderId);
}

void TestFSManagers::documentsOfAnotherClientAreTakenOver_data() {
    QTest::addColumn<bool>("sealedForUs");
    QTest::newRow("sealed with our uid") << true;
    QTest::newRow("sealed with another uid") << false;
}

void TestFSManagers::documentsOfAnotherClientAreTakenOver() {
    // Documents written elsewhere (sealed with an independent implementation) are taken over
    // only when every sealed field opens; a document without an id never becomes a row.
    QFETCH(bool, sealedForUs);
    // Bob's uid stands for a key that is not ours. The documents still name Alice as owner in both
    // rows, so the rules and the listener's query let them through and the seal makes the
    // difference.
    const QString password = sealedForUs ? m_alice.uid : m_bob.uid;
    const QString folderId = newId();
    const QString noteId = newId();
    const QString sealedName = sealIndependently(QStringLiteral("Travel 🌍"), password);
    const QString sealedTitle = sealIndependently(QStringLiteral("Packing"), password);
    const QString sealedContent = sealIndependently(QStringLiteral("<p>Passport, tickets</p>"), password);
    // An empty text here means that the script did not run; without this check the documents would
    // be refused for the wrong reason and the second row would pass by mistake.
    QVERIFY(!sealedName.isEmpty() && !sealedTitle.isEmpty() && !sealedContent.isEmpty());

    // The folder without an id is accepted by the cloud with 200, so it is the client that has to
    // turn it away.
    QCOMPARE(post(FolderFSManager::collectionName,
                  {{"userId", m_alice.uid}, {"name", sealedName}, {"createdDate", "2024-06-01T08:00:00Z"}}),
             200);
    QCOMPARE(post(FolderFSManager::collectionName, {{"id", folderId},
                                                    {"userId", m_alice.uid},
                                                    {"name", sealedName},
                                                    {"createdDate", "2024-06-01T08:00:00Z"}}),
             200);
    QCOMPARE(post(NotesFSManager::collectionName, {{"id", noteId},
                                                   {"title", sealedTitle},
                                                   {"createdDate", "2024-06-01 08:00:00 +0000"},
                                                   {"content", sealedContent},
                                                   {"folderId", folderId},
                                                   {"userId", m_alice.uid}}),
             200);
    // In the second row nothing visible is to happen, and that can't be awaited. The markers
    // arrive after the documents above, so their presence ends the wait for both rows.
    syncPoint();

    QVERIFY(countWithId(localFolders(), QString()) == 0);
    QCOMPARE(countWithId(localNotes(), noteId), sealedForUs ? 1 : 0);
    const QList<FolderModel> folders = localFolders();
    QCOMPARE(countWithId(folders, folderId), sealedForUs ? 1 : 0);
    if (!sealedForUs)
        return;
    // Dereferencing without a check is covered by the count of 1 above, made on this same list.
    const FolderModel folder =
        *std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.id == folderId; });
    QCOMPARE(folder.name, QStringLiteral("Travel 🌍"));
    QCOMPARE(folder.createdDate, QStringLiteral("2024-06-01T08:00:00Z"));
    const QList<Note> notes = localNotes();
    const Note note =
        *std::find_if(notes.begin(), notes.end(), [&](const auto& n) { return n.id == noteId; });
    QCOMPARE(note.title, QStringLiteral("Packing"));
    QCOMPARE(note.content, QStringLiteral("<p>Passport, tickets</p>"));
    QCOMPARE(note.folderId, folderId);
}

void TestFSManagers::notesOfFoldersNotHereShowInQuickNotes() {
    // A note whose folder has not arrived shows in Quick Notes, its folderId kept, until the
    // folder comes; folder documents standing for a built-in folder never become folders. (A
    // folderId that is not a text is refused by the rules; its reading is in noteFromDocument.)
    const QString folderId = newId();
    const QString waitingId = newId();
    // An invalid folder leaves the field out; a valid one is put in as it is.
    auto note = [&](const QString& id, const QVariant& folder) {
        QVariantMap fields{{"id", id},
                           {"title", SealedText::seal("Waiting", m_alice.uid).text},
                           {"createdDate", "2024-06-01 08:00:00 +0000"},
                           {"content", SealedText::seal("<p>x</p>", m_alice.uid).text},
                           {"userId", m_alice.uid}};
        if (folder.isValid())
            fields.insert("folderId", folder);
        return fields;
    };
    QCOMPARE(post(NotesFSManager::collectionName, note(waitingId, folderId)), 200);
    const QString sealedName = SealedText::seal("Not a folder", m_alice.uid).text;
    // The built-in ids and an id of three blanks are posted as ordinary, well-sealed folders. The
    // cloud takes them, so it is the client's own rule that is tested here.
    for (const QString& id : FolderFSManager::reservedIds() + QStringList{QStringLiteral("   ")})
        QCOMPARE(post(FolderFSManager::collectionName, {{"id", id},
                                                        {"userId", m_alice.uid},
                                                        {"name", sealedName},
                                                        {"createdDate", "2024-06-01T08:00:00Z"}}),
                 200);
    syncPoint();

    // Serves two purposes: it shows that no reserved id became a folder, and it is the set of
    // known folders that ShownFolder::of() needs.
    QSet<QString> folderIds;
    for (const FolderModel& folder : localFolders())
        folderIds.insert(folder.id);
    for (const QString& id : FolderFSManager::reservedIds() + QStringList{QStringLiteral("   ")})
        QVERIFY2(!folderIds.contains(id), qPrintable(id));
    auto storedNote = [&](const QString& id) {
        for (const Note& stored : localNotes())
            if (stored.id == id)
                return stored;
        return Note{};
    };
    // The stored note and the shown folder are compared apart. The store keeps the id of the
    // absent folder, and only the display falls back to Quick Notes; if the store were changed,
    // the note could not move into its folder later.
    QCOMPARE(storedNote(waitingId).folderId, folderId);
    QCOMPARE(data::ShownFolder::of(folderId, folderIds), data::quickNotesFolderId);

    // The folder arrives: the note is in it, as stored all along.
    QCOMPARE(post(FolderFSManager::collectionName, {{"id", folderId},
                                                    {"userId", m_alice.uid},
                                                    {"name", SealedText::seal("Later", m_alice.uid).text},
                                                    {"createdDate", "2024-06-01T08:00:00Z"}}),
             200);
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(localFolders(), folderId), 1, timeout);
    // The set is a copy taken earlier, so the new folder has to be added by hand before asking
    // where the note shows.
    folderIds.insert(folderId);
    QCOMPARE(data::ShownFolder::of(storedNote(waitingId).folderId, folderIds), folderId);
}

void TestFSManagers::duplicatedIdKeepsOneRecord() {
    // Two documents with one id (written by hand, one after the other under chosen names): the
    // one first in path order stands for the record, whichever arrives first.
    const QString folderId = newId();
    // The prefixes fix the order of the two paths whatever the random ids are: "aa-" sorts before
    // "zz-".
    const QString later = QStringLiteral("zz-") + newId();
    const QString earlier = QStringLiteral("aa-") + newId();
    const QVariantMap second{{"id", folderId},
                             {"userId", m_alice.uid},
                             {"name", SealedText::seal("Second", m_alice.uid).text},
                             {"createdDate", "2024-06-01T08:00:00Z"}};
    QVariantMap first = second;
    first["name"] = SealedText::seal("First", m_alice.uid).text;
    QCOMPARE(post(FolderFSManager::collectionName, second, later), 200);
    // The later path must be stored before the other is written. The test would otherwise not show
    // that a record already taken over gives way to the document that comes first in path order.
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(localFolders(), folderId), 1, timeout);
    QCOMPARE(post(FolderFSManager::collectionName, first, earlier), 200);
    auto nameOf = [&] {
        for (const FolderModel& folder : localFolders())
            if (folder.id == folderId)
                return folder.name;
        return QString();
    };
    // The name tells which document stands for the record, and the count after it that the other
    // did not leave a second folder.
    QTRY_COMPARE_WITH_TIMEOUT(nameOf(), QStringLiteral("First"), timeout);
    QCOMPARE(countWithId(localFolders(), folderId), 1);
}

void TestFSManagers::remoteModifyAndRemoveReachTheStore() {
    // Another machine of the same user: its own client, the same account.
    firestore::Client other(firestore::Configuration::load());
    other.setIdToken(m_alice.idToken);
    const QString noteId = newId();
    const firestore::DocumentData first{{"id", noteId},
                                        {"title", SealedText::seal("Plan", m_alice.uid).text},
                                        {"createdDate", "2024-06-02 08:00:00 +0000"},
                                        {"content", SealedText::seal("v1", m_alice.uid).text},
                                        {"folderId", data::quickNotesFolderId},
                                        {"userId", m_alice.uid}};
    // 0 means no answer yet, 1 success and -1 an error, so waiting for 1 also fails on an error
    // instead of passing over it.
    auto written = std::make_shared<int>(0);
    const auto reference =
        other.collection(NotesFSManager::collectionName).addDocument(first, [written](const auto& error) {
            *written = error ? -1 : 1;
        });
    QTRY_COMPARE_WITH_TIMEOUT(*written, 1, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(localNotes(), noteId), 1, timeout);

    // A modification takes over the content only; a burst of them ends at the last one.
    *written = 0;
    // Four updates, versions 2 to 5, without waiting between them. Each success adds 1 and an
    // error takes off 100, so the total of 4 can be reached by four successes alone; one failure
    // would give 3 - 100 = -97.
    for (int version = 2; version <= 5; ++version) {
        other.collection(NotesFSManager::collectionName)
            .document(reference.documentID())
            .updateData({{"title", SealedText::seal("Renamed", m_alice.uid).text},
                         {"content", SealedText::seal(QStringLiteral("v%1").arg(version), m_alice.uid).text}},
                        [written](const auto& error) { *written += error ? -100 : 1; });
    }
    QTRY_COMPARE_WITH_TIMEOUT(*written, 4, timeout);
    // Content and title are joined so that one wait checks both. The updates also set the title to
    // "Renamed"; the expected "v5|Plan" shows that the newest content came in and the title did
    // not.
    auto contentOf = [&] {
        for (const Note& note : localNotes())
            if (note.id == noteId)
                return note.content + QLatin1Char('|') + note.title;
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(contentOf(), QStringLiteral("v5|Plan"), timeout);

    // A modification whose sealed content does not open changes nothing here.
    *written = 0;
    // Written by the user's own account, so the cloud accepts it; what does not have the form of a
    // sealed text has to be turned away here.
    other.collection(NotesFSManager::collectionName)
        .document(reference.documentID())
        .updateData({{"content", QStringLiteral("bm90IHNlYWxlZA==")}},
                    [written](const auto& error) { *written = error ? -1 : 1; });
    QTRY_COMPARE_WITH_TIMEOUT(*written, 1, timeout);
    // The expected result equals the state before, so without the markers the comparison could run
    // before the update had arrived.
    syncPoint();
    QCOMPARE(contentOf(), QStringLiteral("v5|Plan"));

    m_announced.clear();
    *written = 0;
    other.collection(NotesFSManager::collectionName)
        .document(reference.documentID())
        .deleteDocument([written](const auto& error) { *written = error ? -1 : 1; });
    QTRY_COMPARE_WITH_TIMEOUT(*written, 1, timeout);
    // Removal is seen in two places, the store and the signal, and the signal may follow the
    // store's change; hence a wait for each.
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(localNotes(), noteId), 0, timeout);
    QTRY_VERIFY_WITH_TIMEOUT(m_announced.contains("notesRemoved"), timeout);
}

// The columns give the sync switch, whose key sealed the documents, and whether the cloud's
// version should win. It takes both sync on and a seal that opens; each of the other rows lacks
// one of the two.
void TestFSManagers::addedForStoredRecord_data() {
    QTest::addColumn<bool>("cloudSync");
    QTest::addColumn<QString>("sealedWith"); // "ours" or "other"
    QTest::addColumn<bool>("replaced");
    QTest::newRow("differs: the cloud's version replaces") << true << "ours" << true;
    QTest::newRow("cannot be opened: kept") << true << "other" << false;
    QTest::newRow("cloud sync off: kept") << false << "ours" << false;
}

void TestFSManagers::addedForStoredRecord() {
    // A folder and a note stored here only, then documents with their ids written elsewhere: the
    // listener reports them as added, as it does for every document it starts with.
    QFETCH(bool, cloudSync);
    QFETCH(QString, sealedWith);
    QFETCH(bool, replaced);
    const FolderModel folder{newId(), m_alice.uid, QStringLiteral("Local name"),
                             QStringLiteral("2024-07-01T09:00:00Z")};
    const Note note{newId(),
                    QStringLiteral("Log"),
                    QStringLiteral("2024-07-01 09:00:00 +0000"),
                    QStringLiteral("<p>local</p>"),
                    folder.id,
                    m_alice.uid};
    auto added =
        await<bool>([&](auto done) { data::FolderLSManager::shared().addFolder(folder, false, done); });
    QVERIFY(added && added->isSuccess());
    added = await<bool>([&](auto done) { data::NotesLSManager::shared().addNote(note, false, done); });
    QVERIFY(added && added->isSuccess());

    core::Settings::shared().setCloudSyncActive(cloudSync);
    // Runs on every way out, including the early return of a failed check, so the tests after this
    // one find sync on again.
    auto restore = qScopeGuard([] { core::Settings::shared().setCloudSyncActive(true); });
    const QString password = sealedWith == QLatin1String("ours") ? m_alice.uid : m_bob.uid;
    QCOMPARE(post(FolderFSManager::collectionName, {{"id", folder.id},
                                                    {"userId", m_alice.uid},
                                                    {"name", SealedText::seal("Cloud name", password).text},
                                                    {"createdDate", folder.createdDate}}),
             200);
    QCOMPARE(
        post(NotesFSManager::collectionName, {{"id", note.id},
                                              {"title", SealedText::seal("Cloud title", password).text},
                                              {"createdDate", note.createdDate},
                                              {"content", SealedText::seal("<p>cloud</p>", password).text},
                                              {"folderId", folder.id},
                                              {"userId", m_alice.uid}}),
        200);
    // The markers arrive in the row with sync off as well: records not stored here are still
    // added, and the switch decides about replacing stored ones.
    syncPoint();

    const QList<FolderModel> folders = localFolders();
    QCOMPARE(countWithId(folders, folder.id), 1);
    const auto storedFolder =
        std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.id == folder.id; });
    // The folder's name is replaced as a whole, in contrast to the note below, where content and
    // title are treated differently.
    QCOMPARE(storedFolder->name, replaced ? QStringLiteral("Cloud name") : folder.name);
    const QList<Note> notes = localNotes();
    QCOMPARE(countWithId(notes, note.id), 1);
    const auto storedNote =
        std::find_if(notes.begin(), notes.end(), [&](const auto& n) { return n.id == note.id; });
    QCOMPARE(storedNote->content, replaced ? QStringLiteral("<p>cloud</p>") : note.content);
    // A note's title is never taken over from a document, as with a modification.
    QCOMPARE(storedNote->title, note.title);
}

void TestFSManagers::pendingLocalChangeIsNeverReplaced() {
    // A folder renamed here while sync was off keeps its name against the cloud's older one, and
    // the rename is sent once sync is on (the document is updated, not duplicated).
    const FolderModel folder{newId(), m_alice.uid, QStringLiteral("Old name"),
                             QStringLiteral("2024-07-01T09:00:00Z")};
    auto result =
        await<bool>([&](auto done) { data::FolderLSManager::shared().addFolder(folder, true, done); });
    QVERIFY(result && result->isSuccess());
    // The first version must be in the cloud and its change settled, or the later update would
    // have no document to go to and the rename would merge with the creation.
    QTRY_COMPARE_WITH_TIMEOUT(stored(FolderFSManager::collectionName, folder.id).size(), 1, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);

    // Saved with the flag true while sync is off, the rename is queued but not sent, which is the
    // state this test is about.
    core::Settings::shared().setCloudSyncActive(false);
    FolderModel renamed = folder;
    renamed.name = QStringLiteral("Renamed offline");
    result =
        await<bool>([&](auto done) { data::FolderLSManager::shared().updateFolder(renamed, true, done); });
    QVERIFY(result && result->isSuccess());
    // Meanwhile another machine renames it too: its change arrives, the local one stays.
    const auto documents = stored(FolderFSManager::collectionName, folder.id);
    QCOMPARE(documents.size(), 1);
    firestore::Client other(firestore::Configuration::load());
    other.setIdToken(m_alice.idToken);
    auto written = std::make_shared<int>(0);
    // The other machine changes the same document directly, found by its document id, as the
    // record's id is just a field in it.
    other.collection(FolderFSManager::collectionName)
        .document(documents.first().documentID())
        .updateData({{"name", SealedText::seal("Renamed elsewhere", m_alice.uid).text}},
                    [written](const auto& error) { *written = error ? -1 : 1; });
    QTRY_COMPARE_WITH_TIMEOUT(*written, 1, timeout);
    // The foreign rename has been delivered once the markers are here, so the unchanged name below
    // is a decision and not a delay.
    syncPoint();
    auto nameHere = [&] {
        for (const FolderModel& stored : localFolders())
            if (stored.id == folder.id)
                return stored.name;
        return QString();
    };
    QCOMPARE(nameHere(), QStringLiteral("Renamed offline"));

    // Sync on: the local rename goes to the one document.
    core::Settings::shared().setCloudSyncActive(true);
    // Asks for the sending explicitly after the switch is on, then waits for the queue to empty.
    FolderFSManager::shared().sendPendingChanges();
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);
    const auto after = stored(FolderFSManager::collectionName, folder.id);
    // The sent rename overwrites the name from the other machine, and the document is still the
    // only one for this id.
    QCOMPARE(after.size(), 1);
    QCOMPARE(SealedText::open(after.first().stringValue("name"), m_alice.uid).text,
             QStringLiteral("Renamed offline"));
    QCOMPARE(nameHere(), QStringLiteral("Renamed offline"));
}

void TestFSManagers::recordsWithoutDocumentsAreCreated() {
    // Stored here before sync was on: a later change creates its document; a deletion of a
    // record that never had one leaves the cloud as it is.
    const FolderModel folder{newId(), m_alice.uid, QStringLiteral("Before sync"),
                             QStringLiteral("2024-01-01T00:00:00Z")};
    const Note note{newId(),
                    QStringLiteral("t"),
                    QStringLiteral("2024-01-01 00:00:00 +0000"),
                    QStringLiteral("c"),
                    QStringLiteral("quick_notes"),
                    m_alice.uid};
    // Stored with the flag false, so neither record has a document or a waiting change when the
    // updates below come.
    QVERIFY(await<bool>([&](auto done) {
                data::FolderLSManager::shared().addFolder(folder, false, done);
            })->isSuccess());
    QVERIFY(await<bool>([&](auto done) {
                data::NotesLSManager::shared().addNote(note, false, done);
            })->isSuccess());
    FolderModel renamed = folder;
    renamed.name = QStringLiteral("After sync");
    Note edited = note;
    edited.content = QStringLiteral("<p>edited</p>");
    QVERIFY(await<bool>([&](auto done) {
                // The flag is true here, so the change is queued for a record the cloud does not
                // know. What goes out has to be the whole record and not just the changed field,
                // since there is nothing to update.
                data::FolderLSManager::shared().updateFolder(renamed, true, done);
            })->isSuccess());
    QVERIFY(await<bool>([&](auto done) {
                data::NotesLSManager::shared().updateNoteContent(edited, true, done);
            })->isSuccess());
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);
    // value(0) gives a default snapshot if nothing was found, so a missing document fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(SealedText::open(stored(FolderFSManager::collectionName, folder.id).value(0).stringValue("name"),
                              m_alice.uid)
                 .text,
             renamed.name);
    QCOMPARE(SealedText::open(stored(NotesFSManager::collectionName, note.id).value(0).stringValue("content"),
                              m_alice.uid)
                 .text,
             edited.content);

    const Note unsent{newId(),   QStringLiteral("x"),           QStringLiteral("2024-01-01 00:00:00 +0000"),
                      QString(), QStringLiteral("quick_notes"), m_alice.uid};
    QVERIFY(await<bool>([&](auto done) {
                data::NotesLSManager::shared().addNote(unsent, false, done);
            })->isSuccess());
    // Counted across all owners before and after, since a deletion that wrongly created or removed
    // a document might not show in a query by this id.
    const int notesBefore = documentCount(NotesFSManager::collectionName);
    QVERIFY(await<bool>([&](auto done) {
                // deleteNote() takes the completion before the cloud flag, the other way round
                // from the add and update calls.
                data::NotesLSManager::shared().deleteNote(unsent, done, true);
            })->isSuccess());
    // The deletion was queued and has to be settled although there is no document to delete;
    // otherwise it would wait forever.
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);
    QCOMPARE(documentCount(NotesFSManager::collectionName), notesBefore);
}

void TestFSManagers::changesWaitForAUser() {
    // Without a signed-in user nothing is sealed or sent; the change waits and goes once there is one.
    const int foldersBefore = documentCount(FolderFSManager::collectionName);
    // An empty user id is the signed-out state. The folder below carries an empty owner too, as
    // there is none to enter.
    core::Settings::shared().setUserID(QString());
    const FolderModel folder{newId(), QString(), "Secret plans", "2024-01-01T00:00:00Z"};
    QVERIFY(await<bool>([&](auto done) {
                data::FolderLSManager::shared().addFolder(folder, true, done);
            })->isSuccess());
    // That nothing is sent can't be awaited, so sending gets 200 ms in which it could happen
    // before the counts are compared.
    QTest::qWait(200);
    // Exactly 1 holds because the tests before this one wait until their own changes are settled.
    QCOMPARE(pendingCount(), 1);
    QCOMPARE(documentCount(FolderFSManager::collectionName), foldersBefore);
    core::Settings::shared().setUserID(m_alice.uid);
    FolderFSManager::shared().sendPendingChanges();
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);
    // stored() looks for Alice's uid as the owner, so finding the folder also shows that the
    // document got her id although the folder was saved without one.
    QCOMPARE(stored(FolderFSManager::collectionName, folder.id).size(), 1);
}

void TestFSManagers::eachChangeIsAnnouncedOnce() {
    // Whoever makes a change, the window hears of it once: a note and a folder another machine
    // adds, the note's content it changes, and a save here, whose way to the cloud and back
    // changes nothing more.
    firestore::Client other(firestore::Configuration::load());
    other.setIdToken(m_alice.idToken);
    const QString noteId = newId();
    const QString folderId = newId();
    // An entry is the signal's name, a space and the id; the match includes the space, and
    // section() returns the part before it. Entries for other ids, such as the markers of
    // syncPoint(), are left out.
    const auto announcedFor = [this](const QString& id) {
        QStringList names;
        for (const QString& entry : std::as_const(m_announcedIds))
            if (entry.endsWith(QLatin1Char(' ') + id))
                names << entry.section(QLatin1Char(' '), 0, 0);
        return names;
    };
    const auto contentOf = [&] {
        for (const Note& note : localNotes())
            if (note.id == noteId)
                return note.content;
        return QString();
    };
    m_announcedIds.clear();
    auto written = std::make_shared<int>(0);
    const firestore::DocumentData noteDocument{{"id", noteId},
                                               {"title", SealedText::seal("Once", m_alice.uid).text},
                                               {"createdDate", "2024-06-02 08:00:00 +0000"},
                                               {"content", SealedText::seal("<p>v1</p>", m_alice.uid).text},
                                               {"folderId", data::quickNotesFolderId},
                                               {"userId", m_alice.uid}};
    const firestore::DocumentData folderDocument{{"id", folderId},
                                                 {"name", SealedText::seal("Once", m_alice.uid).text},
                                                 {"createdDate", "2024-06-02T08:00:00Z"},
                                                 {"userId", m_alice.uid}};
    // The reference is at hand before the write is confirmed, as the client chooses the document
    // id; it is used for the update further down.
    const auto reference =
        other.collection(NotesFSManager::collectionName)
            .addDocument(noteDocument, [written](const auto& error) { *written += error ? -100 : 1; });
    other.collection(FolderFSManager::collectionName)
        .addDocument(folderDocument, [written](const auto& error) { *written += error ? -100 : 1; });
    // Two successes make 2; an error takes off 100 and keeps the total from getting there.
    QTRY_COMPARE_WITH_TIMEOUT(*written, 2, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(contentOf(), QStringLiteral("<p>v1</p>"), timeout);
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(localFolders(), folderId), 1, timeout);
    // The records are here already. The markers give a second announcement time to appear, which
    // the exact lists below would then show.
    syncPoint();
    QCOMPARE(announcedFor(noteId), QStringList{"notesAdded"});
    QCOMPARE(announcedFor(folderId), QStringList{"foldersAdded"});

    m_announcedIds.clear();
    *written = 0;
    other.collection(NotesFSManager::collectionName)
        .document(reference.documentID())
        .updateData({{"content", SealedText::seal("<p>v2</p>", m_alice.uid).text}},
                    [written](const auto& error) { *written = error ? -1 : 1; });
    QTRY_COMPARE_WITH_TIMEOUT(*written, 1, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(contentOf(), QStringLiteral("<p>v2</p>"), timeout);
    syncPoint();
    QCOMPARE(announcedFor(noteId), QStringList{"notesChanged"});

    m_announcedIds.clear();
    // The same note saved on this machine, with title, date and folder as they came from the
    // cloud, so content is the one difference.
    const Note here{noteId,
                    QStringLiteral("Once"),
                    QStringLiteral("2024-06-02 08:00:00 +0000"),
                    QStringLiteral("<p>v3</p>"),
                    data::quickNotesFolderId,
                    m_alice.uid};
    const auto saved =
        await<bool>([&](auto done) { data::NotesLSManager::shared().updateNoteContent(here, true, done); });
    QVERIFY(saved && saved->isSuccess());
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);
    const auto contentInTheCloud = [&] {
        const auto documents = stored(NotesFSManager::collectionName, noteId);
        return documents.isEmpty()
                   ? QString()
                   : SealedText::open(documents.first().stringValue("content"), m_alice.uid).text;
    };
    QTRY_COMPARE_WITH_TIMEOUT(contentInTheCloud(), QStringLiteral("<p>v3</p>"), timeout);
    // The save's own document comes back through the listener. After the markers it has been
    // handled, so the single entry below is from the save and none was added for the echo.
    syncPoint();
    QCOMPARE(announcedFor(noteId), QStringList{"notesChanged"});
}

void TestFSManagers::refusedChangeDoesNotHoldUpLaterOnes() {
    // A note too large for one document (one big photo) is refused for good: it stays here,
    // marked, and the note written after it still reaches the cloud.
    Refusals refusals;
    const Note big{
        newId(),
        QStringLiteral("Photo"),
        QStringLiteral("2024-01-01 00:00:00 +0000"),
        QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(QString(800 * 1024, QLatin1Char('A'))),
        QStringLiteral("quick_notes"),
        m_alice.uid};
    const Note small{newId(),
                     QStringLiteral("After"),
                     QStringLiteral("2024-01-01 00:00:00 +0000"),
                     QStringLiteral("<p>ok</p>"),
                     QStringLiteral("quick_notes"),
                     m_alice.uid};
    QVERIFY(await<bool>([&](auto done) {
                data::NotesLSManager::shared().addNote(big, true, done);
            })->isSuccess());
    QVERIFY(await<bool>([&](auto done) {
                data::NotesLSManager::shared().addNote(small, true, done);
            })->isSuccess());
    // The small note was queued second, so its document shows that the refusal before it did not
    // stop the queue.
    QTRY_COMPARE_WITH_TIMEOUT(stored(NotesFSManager::collectionName, small.id).size(), 1, timeout);
    // The refused change no longer counts as waiting, so 0 is reached although the big note was
    // not sent.
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);
    QCOMPARE(stored(NotesFSManager::collectionName, big.id).size(), 0);
    // Refusals are kept in the queue's records, so the exact set also says that no note of an
    // earlier test was refused. The signal list below shows that this refusal was reported once.
    QCOMPARE(data::PendingChanges::shared().refusedIds(data::NoteListCD::entityName), QSet<QString>{big.id});
    QCOMPARE(refusals.ids, QStringList{big.id});
    QCOMPARE(countWithId(localNotes(), big.id), 1);
}

void TestFSManagers::anotherUserCannotReadOrChange() {
    const FolderModel folder{newId(), m_alice.uid, QStringLiteral("Private"),
                             QStringLiteral("2024-05-01T10:00:00Z")};
    auto result =
        await<bool>([&](auto done) { data::FolderLSManager::shared().addFolder(folder, true, done); });
    QVERIFY(result && result->isSuccess());
    QTRY_COMPARE_WITH_TIMEOUT(stored(FolderFSManager::collectionName, folder.id).size(), 1, timeout);
    const auto documents = stored(FolderFSManager::collectionName, folder.id);

    // Bob is signed in with a valid token of his own, so what is tested is ownership and not a
    // missing sign-in.
    firestore::Client bob(firestore::Configuration::load());
    bob.setIdToken(m_bob.idToken);
    // Two levels of optional: the outer one tells whether an answer came, the inner one whether
    // that answer was an error. The wait needs the first, the check after it the second.
    auto readError = std::make_shared<std::optional<std::optional<core::Error>>>();
    bob.collection(FolderFSManager::collectionName)
        .whereField("userId", m_alice.uid)
        .getDocuments([readError](const auto&, const auto& error) { *readError = error; });
    QTRY_VERIFY_WITH_TIMEOUT(readError->has_value(), timeout);
    QVERIFY(readError->value().has_value());
    QCOMPARE(readError->value()->code, permissionDenied);

    const auto reference =
        bob.collection(FolderFSManager::collectionName).document(documents.first().documentID());
    auto changeErrors = std::make_shared<QList<int>>();
    // The update tries to make Bob the owner as well, so the rules must judge by the owner stored
    // before the change. A success would be noted as 0.
    reference.updateData({{"name", "taken"}, {"userId", m_bob.uid}}, [changeErrors](const auto& error) {
        changeErrors->append(error ? error->code : 0);
    });
    reference.deleteDocument(
        [changeErrors](const auto& error) { changeErrors->append(error ? error->code : 0); });
    QTRY_COMPARE_WITH_TIMEOUT(changeErrors->size(), 2, timeout);
    // Both answers must be the same error, so the order in which they arrive does not matter.
    QCOMPARE(*changeErrors, (QList<int>{permissionDenied, permissionDenied}));

    const auto after = stored(FolderFSManager::collectionName, folder.id);
    QCOMPARE(after.size(), 1);
    // Compares all fields with the state before, sealed name included, so a partly applied change
    // would show too.
    QCOMPARE(after.first().data(), documents.first().data());
}

/// Installs both listeners again, as the next start does, and waits until both first deliveries
/// have been taken in; false when they were not in time.
bool TestFSManagers::restartListeners() {
    // The spies are set up before the listeners are restarted, so that a quick first delivery is
    // not missed.
    QSignalSpy folders(&FolderFSManager::shared().cloud(), &CloudRecordStore::snapshotApplied);
    QSignalSpy notes(&NotesFSManager::shared().cloud(), &CloudRecordStore::snapshotApplied);
    // tokenChanged() makes the store listen anew, and a new listener starts by listing every
    // document that matches.
    FolderFSManager::shared().cloud().tokenChanged();
    NotesFSManager::shared().cloud().tokenChanged();
    // The loop goes on until both signals have come, since one collection may be delivered well
    // before the other.
    for (int waited = 0; (folders.isEmpty() || notes.isEmpty()) && waited < timeout; waited += 10)
        QTest::qWait(10);
    return !folders.isEmpty() && !notes.isEmpty();
}

void TestFSManagers::openedDocumentsAreNotOpenedAgain() {
    // Every start's first delivery lists every document of the user: those opened before, and
    // those this machine wrote, cost no key derivation; a changed one is opened again; garbage
    // is refused without keys, or, when only the keys tell, once.
    QVERIFY(CloudEmulators::wipeFirestore());
    const QString folderId = newId();
    const QString noteId = newId();
    const QString other = m_bob.uid;
    // In spite of its name this title is well sealed with Alice's uid. The contents below are what
    // refuses the notes.
    const QString garbageTitle = SealedText::seal("x", m_alice.uid).text;
    QCOMPARE(post(FolderFSManager::collectionName, {{"id", folderId},
                                                    {"userId", m_alice.uid},
                                                    {"name", SealedText::seal("Trips", m_alice.uid).text},
                                                    {"createdDate", "2024-06-01T08:00:00Z"}}),
             200);
    QCOMPARE(
        post(NotesFSManager::collectionName, {{"id", noteId},
                                              {"title", SealedText::seal("Plan", m_alice.uid).text},
                                              {"createdDate", "2024-06-01 08:00:00 +0000"},
                                              {"content", SealedText::seal("<p>v1</p>", m_alice.uid).text},
                                              {"folderId", folderId},
                                              {"userId", m_alice.uid}}),
        200);
    // Three contents that do not open: one well formed but sealed for Bob, which takes the keys to
    // find out; one that is not sealed; and one cut to 64 Base64 characters, 48 bytes, which is
    // less than the 66 of header and tag.
    for (const QString& content :
         {SealedText::seal("y", other).text, QStringLiteral("bm90IHNlYWxlZA=="), garbageTitle.left(64)}) {
        QCOMPARE(post(NotesFSManager::collectionName, {{"id", newId()},
                                                       {"title", garbageTitle},
                                                       {"createdDate", "2024-06-01 08:00:00 +0000"},
                                                       {"content", content},
                                                       {"folderId", "quick_notes"},
                                                       {"userId", m_alice.uid}}),
                 200);
    }
    // A note saved on this machine. Its document was sealed here, so its content is known without
    // being opened when the listener delivers it.
    const Note mine{newId(),
                    QStringLiteral("Mine"),
                    QStringLiteral("2024-06-01 09:00:00 +0000"),
                    QStringLiteral("<p>here</p>"),
                    QStringLiteral("quick_notes"),
                    m_alice.uid};
    QVERIFY(await<bool>([&](auto done) {
                data::NotesLSManager::shared().addNote(mine, true, done);
            })->isSuccess());
    QTRY_COMPARE_WITH_TIMEOUT(stored(NotesFSManager::collectionName, mine.id).size(), 1, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(pendingCount(), 0, timeout);
    // Everything has to be opened or refused once before the counter is read, or that first work
    // would be counted as a repetition.
    syncPoint();
    QCOMPARE(countWithId(localNotes(), noteId), 1);

    quint64 before = SealedBytes::keyDerivations();
    QVERIFY(restartListeners());
    // Zero covers all cases at once: the opened documents, this machine's own note, the refusals
    // told by form, and the one that took keys and is remembered.
    QCOMPARE(SealedBytes::keyDerivations() - before, quint64(0));
    QCOMPARE(countWithId(localNotes(), noteId), 1);
    QCOMPARE(countWithId(localNotes(), mine.id), 1);
    QCOMPARE(countWithId(localFolders(), folderId), 1);

    // Changed elsewhere: opened (title and content), and then known again.
    const auto documents = stored(NotesFSManager::collectionName, noteId);
    QCOMPARE(documents.size(), 1);
    // Sealed before the counter is read below, so that the cost of sealing stays out of the
    // difference.
    const QString v2 = SealedText::seal("<p>v2</p>", m_alice.uid).text;
    firestore::Client elsewhere(firestore::Configuration::load());
    elsewhere.setIdToken(m_alice.idToken);
    auto written = std::make_shared<int>(0);
    before = SealedBytes::keyDerivations();
    elsewhere.collection(NotesFSManager::collectionName)
        .document(documents.first().documentID())
        .updateData({{"content", v2}}, [written](const auto& error) { *written = error ? -1 : 1; });
    QTRY_COMPARE_WITH_TIMEOUT(*written, 1, timeout);
    auto contentOf = [&] {
        for (const Note& note : localNotes())
            if (note.id == noteId)
                return note.content;
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(contentOf(), QStringLiteral("<p>v2</p>"), timeout);
    // Two derivations for each of the two sealed fields make 4. The title is opened as well
    // although the content alone was changed, because a changed document is opened as a whole. The
    // other documents add nothing.
    QCOMPARE(SealedBytes::keyDerivations() - before, quint64(4));

    // A record changed here (without a change for the cloud, as the cloud's own changes are
    // stored) no longer holds what its document carries: the document is opened again.
    Note edited = mine;
    edited.content = QStringLiteral("<p>changed here</p>");
    QVERIFY(await<bool>([&](auto done) {
                // With the flag false the change does not wait for the cloud, so nothing protects
                // the local text from the document's version.
                data::NotesLSManager::shared().updateNoteContent(edited, false, done);
            })->isSuccess());

    before = SealedBytes::keyDerivations();
    QVERIFY(restartListeners());
    // Again 4, for title and content of this one note. Its document is the same as before; it is
    // the stored record that no longer matches what was remembered.
    QCOMPARE(SealedBytes::keyDerivations() - before, quint64(4));
    // Cloud sync is on: the document's version replaces the stored one.
    auto mineNow = [&] {
        for (const Note& note : localNotes())
            if (note.id == mine.id)
                return note.content;
        return QString();
    };
    QCOMPARE(mineNow(), mine.content);

    // After the replacement, record and document agree again, so a further start costs nothing.
    before = SealedBytes::keyDerivations();
    QVERIFY(restartListeners());
    QCOMPARE(SealedBytes::keyDerivations() - before, quint64(0));
}

QTEST_MAIN(TestFSManagers)
#include "tst_fsmanagers.moc"

// The folder and note cloud stores against the real Cloud Firestore emulator (with the ownership
// rules): document fields, sealing, the listener's echo of this machine's writes, documents
// written by another client, and what a write without a user or a missing document does.
#include "common/cloudemulators.h"
#include "common/profilefixture.h"
#include "core/notificationcenter.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/noteslsmanager.h"
#include "sync/cloudconfiguration.h"
#include "sync/firestore/client.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"
#include "sync/sealedtext.h"

#include <QJsonArray>
#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <optional>

using namespace tivra;
using namespace tivra::sync;
using data::FolderModel;
using data::Note;
using data::Result;

Q_DECLARE_METATYPE(tivra::data::FolderModel)
Q_DECLARE_METATYPE(tivra::data::Note)

namespace {

constexpr int timeout = 20000;
constexpr int permissionDenied = 7;

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

/// Seals `text` with the independent implementation in fixtures/seal.py.
QString sealIndependently(const QString& text, const QString& password) {
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral(TIVRA_SEAL_SCRIPT), password});
    process.write(text.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(timeout) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput().trimmed());
}

/// A Firestore REST document body from text fields (and integer fields, given as qint64).
QByteArray restDocument(const QVariantMap& fields) {
    QJsonObject wire;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.value().typeId() == QMetaType::LongLong)
            wire.insert(it.key(), QJsonObject{{QStringLiteral("integerValue"), QString::number(it.value().toLongLong())}});
        else
            wire.insert(it.key(), QJsonObject{{QStringLiteral("stringValue"), it.value().toString()}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("fields"), wire}}).toJson(QJsonDocument::Compact);
}

template <typename T>
std::optional<Result<T>> await(const std::function<void(data::Completion<T>)>& start) {
    auto outcome = std::make_shared<std::optional<Result<T>>>();
    start([outcome](const Result<T>& result) { *outcome = result; });
    for (int waited = 0; !*outcome && waited < timeout; waited += 10)
        QTest::qWait(10);
    return *outcome;
}

QList<FolderModel> localFolders() {
    auto result = await<QList<FolderModel>>([](auto done) { data::FolderLSManager::shared().fetchAllFolders(done); });
    return result && result->isSuccess() ? result->value() : QList<FolderModel>{};
}

QList<Note> localNotes() {
    auto result = await<QList<Note>>([](auto done) { data::NotesLSManager::shared().fetchAllNotes(done); });
    return result && result->isSuccess() ? result->value() : QList<Note>{};
}

int countWithId(const auto& records, const QString& id) {
    return int(std::count_if(records.begin(), records.end(), [&](const auto& record) { return record.id == id; }));
}

} // namespace

class TestFSManagers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void folderFromDocument_data();
    void folderFromDocument();
    void noteFromDocument_data();
    void noteFromDocument();

    void folderWriteIsSealedAndComesBackOnce();
    void noteWriteIsSealedAndComesBackOnce();
    void documentsOfAnotherClientAreTakenOver_data();
    void documentsOfAnotherClientAreTakenOver();
    void remoteModifyAndRemoveReachTheStore();
    void addedForStoredRecord_data();
    void addedForStoredRecord();
    void missingDocuments_data();
    void missingDocuments();
    void writeWithoutUserIsRefused_data();
    void writeWithoutUserIsRefused();
    void anotherUserCannotReadOrChange();

private:
    QList<firestore::DocumentSnapshot> stored(const QString& collection, const QString& id);
    QString restPath(const QString& collection) const;
    int documentCount(const QString& collection);

    std::unique_ptr<ProfileFixture> m_profile;
    CloudEmulators::Account m_alice;
    CloudEmulators::Account m_bob;
    QStringList m_posted;
};

void TestFSManagers::initTestCase() {
    m_profile = std::make_unique<ProfileFixture>();
    const QString problem = CloudEmulators::load();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(CloudEmulators::wipeFirestore());
    m_alice = CloudEmulators::signUp(newId() + QStringLiteral("@alice.test"), QStringLiteral("secret-1"));
    m_bob = CloudEmulators::signUp(newId() + QStringLiteral("@bob.test"), QStringLiteral("secret-2"));
    QVERIFY(!m_alice.uid.isEmpty() && !m_bob.uid.isEmpty());

    core::Settings::shared().setUserID(m_alice.uid);
    core::Settings::shared().setCloudSyncActive(true);
    qputenv(CloudConfiguration::emulatorIdTokenVariable, m_alice.idToken.toUtf8());
    CloudConfiguration::configureDefault();
    QVERIFY(firestore::Client::shared().isConfigured());
    CloudConfiguration::registerCloudStores();

    auto& center = core::NotificationCenter::defaultCenter();
    connect(&center, &core::NotificationCenter::posted, this, [this](const QString& name) { m_posted << name; });
    FolderFSManager::shared().startListening();
    NotesFSManager::shared().startListening();
    QTRY_VERIFY_WITH_TIMEOUT(FolderFSManager::shared().firstSnapshotApplied(), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(NotesFSManager::shared().firstSnapshotApplied(), timeout);
}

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

QString TestFSManagers::restPath(const QString& collection) const {
    return QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents/%3")
        .arg(CloudEmulators::firestoreHost(), QLatin1String(CloudEmulators::project), collection);
}

/// Every document of a collection, whoever owns it (the emulator's administrator view).
int TestFSManagers::documentCount(const QString& collection) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(restPath(collection))};
    request.setRawHeader("Authorization", "Bearer owner");
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return int(answer.value(QStringLiteral("documents")).toArray().size());
}

void TestFSManagers::folderFromDocument_data() {
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QString>("password");
    QTest::addColumn<FolderModel>("expected");
    const QString sealed = SealedText::seal(QStringLiteral("Work"), QStringLiteral("uid-1")).text;
    const QVariantMap full{{"id", "F1"}, {"userId", "uid-1"}, {"name", sealed}, {"createdDate", "2024-05-01T10:00:00Z"}};
    QTest::newRow("all fields") << full << "uid-1" << FolderModel{"F1", "uid-1", "Work", "2024-05-01T10:00:00Z"};
    QTest::newRow("sealed for another user") << full << "uid-2" << FolderModel{"F1", "uid-1", "", "2024-05-01T10:00:00Z"};
    QVariantMap noDate = full;
    noDate.remove("createdDate");
    QTest::newRow("no createdDate") << noDate << "uid-1" << FolderModel{"F1", "uid-1", "Work", ""};
    QVariantMap numbers = full;
    numbers["id"] = qint64(7);
    numbers["name"] = qint64(8);
    QTest::newRow("fields that are not text") << numbers << "uid-1" << FolderModel{"", "uid-1", "", "2024-05-01T10:00:00Z"};
    QVariantMap plain = full;
    plain["name"] = "Work";
    QTest::newRow("name not sealed") << plain << "uid-1" << FolderModel{"F1", "uid-1", "", "2024-05-01T10:00:00Z"};
}

void TestFSManagers::folderFromDocument() {
    QFETCH(QVariantMap, fields);
    QFETCH(QString, password);
    QFETCH(FolderModel, expected);
    const firestore::DocumentSnapshot document(QStringLiteral("FolderCollection/x"), fields, {});
    QCOMPARE(FolderFSManager::folderFrom(document, password), expected);
}

void TestFSManagers::noteFromDocument_data() {
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QString>("password");
    QTest::addColumn<Note>("expected");
    const QString title = SealedText::seal(QStringLiteral("Groceries"), QStringLiteral("uid-1")).text;
    const QString content = SealedText::seal(QStringLiteral("<div>milk 🥛</div>"), QStringLiteral("uid-1")).text;
    const QVariantMap full{{"id", "N1"}, {"title", title}, {"createdDate", "2024-05-01 10:00:00 +0000"},
                           {"content", content}, {"folderId", "quick_notes"}, {"userId", "uid-1"}};
    QTest::newRow("all fields") << full << "uid-1"
                                << Note{"N1", "Groceries", "2024-05-01 10:00:00 +0000", "<div>milk 🥛</div>", "quick_notes", "uid-1"};
    QTest::newRow("sealed for another user")
        << full << "uid-2" << Note{"N1", "", "2024-05-01 10:00:00 +0000", "", "quick_notes", "uid-1"};
    QVariantMap missing = full;
    missing.remove("content");
    missing.remove("folderId");
    QTest::newRow("missing fields") << missing << "uid-1"
                                    << Note{"N1", "Groceries", "2024-05-01 10:00:00 +0000", "", "", "uid-1"};
    QVariantMap numbers = full;
    numbers["title"] = qint64(1);
    numbers["userId"] = qint64(2);
    QTest::newRow("fields that are not text")
        << numbers << "uid-1" << Note{"N1", "", "2024-05-01 10:00:00 +0000", "<div>milk 🥛</div>", "quick_notes", ""};
    QVariantMap hostile = full;
    hostile["content"] = SealedText::seal(QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=https://evil.example/\">"
                                                         "<div onclick=\"x()\">milk</div><script>x()</script>"),
                                          QStringLiteral("uid-1"))
                             .text;
    QTest::newRow("hostile content is sanitized")
        << hostile << "uid-1" << Note{"N1", "Groceries", "2024-05-01 10:00:00 +0000", "<div>milk</div>", "quick_notes", "uid-1"};
}

void TestFSManagers::noteFromDocument() {
    QFETCH(QVariantMap, fields);
    QFETCH(QString, password);
    QFETCH(Note, expected);
    const firestore::DocumentSnapshot document(QStringLiteral("NotesCollection/x"), fields, {});
    QCOMPARE(NotesFSManager::noteFrom(document, password), expected);
}

void TestFSManagers::folderWriteIsSealedAndComesBackOnce() {
    const FolderModel folder{newId(), m_alice.uid, QStringLiteral("Récits ✍️"), QStringLiteral("2024-05-01T10:00:00Z")};
    m_posted.clear();
    auto result = await<bool>([&](auto done) { data::FolderLSManager::shared().addFolder(folder, true, done); });
    QVERIFY(result && result->isSuccess() && result->value());

    // The listener brings the write back: one notification, one stored folder.
    QTRY_VERIFY_WITH_TIMEOUT(m_posted.contains(core::Notification::newFolderAdded), timeout);
    QCOMPARE(countWithId(localFolders(), folder.id), 1);

    const auto documents = stored(FolderFSManager::collectionName, folder.id);
    QCOMPARE(documents.size(), 1);
    const firestore::DocumentData data = documents.first().data();
    QCOMPARE(QStringList(data.keys()), (QStringList{"createdDate", "id", "name", "userId"}));
    QCOMPARE(data.value("id").toString(), folder.id);
    QCOMPARE(data.value("userId").toString(), m_alice.uid);
    QCOMPARE(data.value("createdDate").toString(), folder.createdDate);
    QVERIFY(data.value("name").toString() != folder.name);
    QCOMPARE(SealedText::open(data.value("name").toString(), m_alice.uid).text, folder.name);

    // A rename goes to the same document and comes back as a modification.
    FolderModel renamed = folder;
    renamed.name = QStringLiteral("Essays");
    m_posted.clear();
    result = await<bool>([&](auto done) { data::FolderLSManager::shared().updateFolder(renamed, true, done); });
    QVERIFY(result && result->isSuccess() && result->value());
    QTRY_VERIFY_WITH_TIMEOUT(m_posted.contains(core::Notification::folderModified), timeout);
    const auto after = stored(FolderFSManager::collectionName, folder.id);
    QCOMPARE(after.size(), 1);
    QCOMPARE(SealedText::open(after.first().stringValue("name"), m_alice.uid).text, QStringLiteral("Essays"));
    QCOMPARE(countWithId(localFolders(), folder.id), 1);
}

void TestFSManagers::noteWriteIsSealedAndComesBackOnce() {
    Note note{newId(), QStringLiteral("Groceries"), QStringLiteral("2024-05-01 10:00:00 +0000"), QString(),
              data::quickNotesFolderId, m_alice.uid};
    m_posted.clear();
    auto result = await<bool>([&](auto done) { data::NotesLSManager::shared().addNote(note, true, done); });
    QVERIFY(result && result->isSuccess() && result->value());
    note.content = QStringLiteral("<div><b>milk</b> and bread</div>");
    result = await<bool>([&](auto done) { data::NotesLSManager::shared().updateNoteContent(note, true, done); });
    QVERIFY(result && result->isSuccess() && result->value());

    QTRY_VERIFY_WITH_TIMEOUT(m_posted.contains(core::Notification::noteModified), timeout);
    QVERIFY(m_posted.contains(core::Notification::newNoteAdded));
    const QList<Note> notes = localNotes();
    QCOMPARE(countWithId(notes, note.id), 1);

    const auto documents = stored(NotesFSManager::collectionName, note.id);
    QCOMPARE(documents.size(), 1);
    const firestore::DocumentData data = documents.first().data();
    QCOMPARE(QStringList(data.keys()), (QStringList{"content", "createdDate", "folderId", "id", "title", "userId"}));
    QCOMPARE(data.value("folderId").toString(), data::quickNotesFolderId);
    QCOMPARE(data.value("createdDate").toString(), note.createdDate);
    QCOMPARE(SealedText::open(data.value("title").toString(), m_alice.uid).text, note.title);
    QCOMPARE(SealedText::open(data.value("content").toString(), m_alice.uid).text, note.content);
}

void TestFSManagers::documentsOfAnotherClientAreTakenOver_data() {
    QTest::addColumn<bool>("sealedForUs");
    QTest::newRow("sealed with our uid") << true;
    QTest::newRow("sealed with another uid") << false;
}

void TestFSManagers::documentsOfAnotherClientAreTakenOver() {
    QFETCH(bool, sealedForUs);
    const QString password = sealedForUs ? m_alice.uid : m_bob.uid;
    const QString folderId = newId();
    const QString noteId = newId();
    const QString name = sealedForUs ? QStringLiteral("Travel 🌍") : QString();
    const QString content = sealedForUs ? QStringLiteral("<p>Passport, tickets</p>") : QString();
    const QString sealedName = sealIndependently(QStringLiteral("Travel 🌍"), password);
    const QString sealedTitle = sealIndependently(QStringLiteral("Packing"), password);
    const QString sealedContent = sealIndependently(QStringLiteral("<p>Passport, tickets</p>"), password);
    QVERIFY(!sealedName.isEmpty() && !sealedTitle.isEmpty() && !sealedContent.isEmpty());

    auto post = [&](const QString& collection, const QVariantMap& fields) {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(restPath(collection))};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + m_alice.idToken.toUtf8());
        QNetworkReply* reply = manager.post(request, restDocument(fields));
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    };
    QCOMPARE(post(FolderFSManager::collectionName, {{"id", folderId}, {"userId", m_alice.uid}, {"name", sealedName},
                                                    {"createdDate", "2024-06-01T08:00:00Z"}}),
             200);
    QCOMPARE(post(NotesFSManager::collectionName, {{"id", noteId}, {"title", sealedTitle},
                                                   {"createdDate", "2024-06-01 08:00:00 +0000"}, {"content", sealedContent},
                                                   {"folderId", folderId}, {"userId", m_alice.uid}}),
             200);

    QTRY_COMPARE_WITH_TIMEOUT(countWithId(localNotes(), noteId), 1, timeout);
    const QList<FolderModel> folders = localFolders();
    QCOMPARE(countWithId(folders, folderId), 1);
    const FolderModel folder = *std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.id == folderId; });
    QCOMPARE(folder.name, name);
    QCOMPARE(folder.createdDate, QStringLiteral("2024-06-01T08:00:00Z"));
    const QList<Note> notes = localNotes();
    const Note note = *std::find_if(notes.begin(), notes.end(), [&](const auto& n) { return n.id == noteId; });
    QCOMPARE(note.title, sealedForUs ? QStringLiteral("Packing") : QString());
    QCOMPARE(note.content, content);
    QCOMPARE(note.folderId, folderId);
}

void TestFSManagers::remoteModifyAndRemoveReachTheStore() {
    // Another machine of the same user: its own client, the same account.
    firestore::Client other(firestore::Configuration::load());
    other.setIdToken(m_alice.idToken);
    const QString noteId = newId();
    const firestore::DocumentData first{
        {"id", noteId}, {"title", SealedText::seal("Plan", m_alice.uid).text}, {"createdDate", "2024-06-02 08:00:00 +0000"},
        {"content", SealedText::seal("v1", m_alice.uid).text}, {"folderId", data::quickNotesFolderId}, {"userId", m_alice.uid}};
    auto written = std::make_shared<int>(0);
    const auto reference = other.collection(NotesFSManager::collectionName).addDocument(first, [written](const auto& error) {
        *written = error ? -1 : 1;
    });
    QTRY_COMPARE_WITH_TIMEOUT(*written, 1, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(localNotes(), noteId), 1, timeout);

    // A modification takes over the content only; a burst of them ends at the last one.
    *written = 0;
    for (int version = 2; version <= 5; ++version) {
        other.collection(NotesFSManager::collectionName)
            .document(reference.documentID())
            .updateData({{"title", SealedText::seal("Renamed", m_alice.uid).text},
                         {"content", SealedText::seal(QStringLiteral("v%1").arg(version), m_alice.uid).text}},
                        [written](const auto& error) { *written += error ? -100 : 1; });
    }
    QTRY_COMPARE_WITH_TIMEOUT(*written, 4, timeout);
    auto contentOf = [&] {
        for (const Note& note : localNotes())
            if (note.id == noteId)
                return note.content + QLatin1Char('|') + note.title;
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(contentOf(), QStringLiteral("v5|Plan"), timeout);

    m_posted.clear();
    *written = 0;
    other.collection(NotesFSManager::collectionName).document(reference.documentID()).deleteDocument([written](const auto& error) {
        *written = error ? -1 : 1;
    });
    QTRY_COMPARE_WITH_TIMEOUT(*written, 1, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(localNotes(), noteId), 0, timeout);
    QTRY_VERIFY_WITH_TIMEOUT(m_posted.contains(core::Notification::noteRemoved), timeout);
}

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
    const FolderModel folder{newId(), m_alice.uid, QStringLiteral("Local name"), QStringLiteral("2024-07-01T09:00:00Z")};
    const Note note{newId(), QStringLiteral("Log"), QStringLiteral("2024-07-01 09:00:00 +0000"),
                    QStringLiteral("<p>local</p>"), folder.id, m_alice.uid};
    auto added = await<bool>([&](auto done) { data::FolderLSManager::shared().addFolder(folder, false, done); });
    QVERIFY(added && added->isSuccess());
    added = await<bool>([&](auto done) { data::NotesLSManager::shared().addNote(note, false, done); });
    QVERIFY(added && added->isSuccess());

    core::Settings::shared().setCloudSyncActive(cloudSync);
    auto restore = qScopeGuard([] { core::Settings::shared().setCloudSyncActive(true); });
    m_posted.clear();
    const QString password = sealedWith == QLatin1String("ours") ? m_alice.uid : m_bob.uid;
    firestore::Client other(firestore::Configuration::load());
    other.setIdToken(m_alice.idToken);
    auto written = std::make_shared<int>(0);
    auto count = [written](const auto& error) { *written += error ? -100 : 1; };
    other.collection(FolderFSManager::collectionName)
        .addDocument({{"id", folder.id}, {"userId", m_alice.uid}, {"name", SealedText::seal("Cloud name", password).text},
                      {"createdDate", folder.createdDate}},
                     count);
    other.collection(NotesFSManager::collectionName)
        .addDocument({{"id", note.id}, {"title", SealedText::seal("Cloud title", password).text},
                      {"createdDate", note.createdDate}, {"content", SealedText::seal("<p>cloud</p>", password).text},
                      {"folderId", folder.id}, {"userId", m_alice.uid}},
                     count);
    QTRY_COMPARE_WITH_TIMEOUT(*written, 2, timeout);

    const QStringList expected = replaced ? QStringList{core::Notification::folderModified, core::Notification::noteModified}
                                          : QStringList{core::Notification::newFolderAdded, core::Notification::newNoteAdded};
    QTRY_VERIFY_WITH_TIMEOUT(m_posted.contains(expected.at(0)) && m_posted.contains(expected.at(1)), timeout);
    const QList<FolderModel> folders = localFolders();
    QCOMPARE(countWithId(folders, folder.id), 1);
    const auto storedFolder = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.id == folder.id; });
    QCOMPARE(storedFolder->name, replaced ? QStringLiteral("Cloud name") : folder.name);
    const QList<Note> notes = localNotes();
    QCOMPARE(countWithId(notes, note.id), 1);
    const auto storedNote = std::find_if(notes.begin(), notes.end(), [&](const auto& n) { return n.id == note.id; });
    QCOMPARE(storedNote->content, replaced ? QStringLiteral("<p>cloud</p>") : note.content);
    // A note's title is never taken over from a document, as with a modification.
    QCOMPARE(storedNote->title, note.title);
}

void TestFSManagers::missingDocuments_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("failureDomain"); // empty: success false
    QTest::newRow("update folder") << "update folder" << QString(FolderFSManager::errorDomain);
    QTest::newRow("delete folder") << "delete folder" << QString();
    QTest::newRow("update note") << "update note" << QString(NotesFSManager::errorDomain);
    QTest::newRow("delete note") << "delete note" << QString();
}

void TestFSManagers::missingDocuments() {
    QFETCH(QString, which);
    QFETCH(QString, failureDomain);
    const QString id = newId();
    const int foldersBefore = documentCount(FolderFSManager::collectionName);
    const int notesBefore = documentCount(NotesFSManager::collectionName);
    auto result = await<bool>([&](auto done) {
        if (which == "update folder")
            FolderFSManager::shared().updateDocument(FolderModel{id, m_alice.uid, "x", "2024-01-01T00:00:00Z"}, done);
        else if (which == "delete folder")
            FolderFSManager::shared().deleteDocument(id, done);
        else if (which == "update note")
            NotesFSManager::shared().updateDocument(Note{id, "t", "2024-01-01 00:00:00 +0000", "c", "quick_notes", m_alice.uid}, done);
        else
            NotesFSManager::shared().deleteDocument(id, done);
    });
    QVERIFY(result);
    if (failureDomain.isEmpty()) {
        QVERIFY(result->isSuccess());
        QCOMPARE(result->value(), false);
    } else {
        QVERIFY(!result->isSuccess());
        QCOMPARE(result->error().domain, failureDomain);
        QCOMPARE(result->error().code, 1);
    }
    QCOMPARE(documentCount(FolderFSManager::collectionName), foldersBefore);
    QCOMPARE(documentCount(NotesFSManager::collectionName), notesBefore);
}

void TestFSManagers::writeWithoutUserIsRefused_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("domain");
    QTest::newRow("add folder") << "add folder" << QString(FolderFSManager::errorDomain);
    QTest::newRow("update folder") << "update folder" << QString(FolderFSManager::errorDomain);
    QTest::newRow("delete folder") << "delete folder" << QString(FolderFSManager::errorDomain);
    QTest::newRow("add note") << "add note" << QString(NotesFSManager::addErrorDomain);
    QTest::newRow("update note") << "update note" << QString(NotesFSManager::errorDomain);
    QTest::newRow("delete note") << "delete note" << QString(NotesFSManager::errorDomain);
}

void TestFSManagers::writeWithoutUserIsRefused() {
    QFETCH(QString, which);
    QFETCH(QString, domain);
    const int foldersBefore = documentCount(FolderFSManager::collectionName);
    const int notesBefore = documentCount(NotesFSManager::collectionName);
    core::Settings::shared().setUserID(QString());
    const FolderModel folder{newId(), QString(), "Secret plans", "2024-01-01T00:00:00Z"};
    const Note note{newId(), "Secret", "2024-01-01 00:00:00 +0000", "text", "quick_notes", QString()};
    auto result = await<bool>([&](auto done) {
        if (which == "add folder")
            FolderFSManager::shared().addDocument(folder, done);
        else if (which == "update folder")
            FolderFSManager::shared().updateDocument(folder, done);
        else if (which == "delete folder")
            FolderFSManager::shared().deleteDocument(folder.id, done);
        else if (which == "add note")
            NotesFSManager::shared().addDocument(note, done);
        else if (which == "update note")
            NotesFSManager::shared().updateDocument(note, done);
        else
            NotesFSManager::shared().deleteDocument(note.id, done);
    });
    core::Settings::shared().setUserID(m_alice.uid);
    QVERIFY(result);
    QVERIFY(!result->isSuccess());
    QCOMPARE(result->error().domain, domain);
    QCOMPARE(result->error().code, 1);
    QVERIFY(result->error().description.contains(QStringLiteral("signed in")));
    QCOMPARE(FolderFSManager::shared().pendingWrites(), 0);
    QCOMPARE(NotesFSManager::shared().pendingWrites(), 0);
    QCOMPARE(documentCount(FolderFSManager::collectionName), foldersBefore);
    QCOMPARE(documentCount(NotesFSManager::collectionName), notesBefore);
}

void TestFSManagers::anotherUserCannotReadOrChange() {
    const FolderModel folder{newId(), m_alice.uid, QStringLiteral("Private"), QStringLiteral("2024-05-01T10:00:00Z")};
    auto result = await<bool>([&](auto done) { FolderFSManager::shared().addDocument(folder, done); });
    QVERIFY(result && result->isSuccess());
    const auto documents = stored(FolderFSManager::collectionName, folder.id);
    QCOMPARE(documents.size(), 1);

    firestore::Client bob(firestore::Configuration::load());
    bob.setIdToken(m_bob.idToken);
    auto readError = std::make_shared<std::optional<std::optional<core::Error>>>();
    bob.collection(FolderFSManager::collectionName)
        .whereField("userId", m_alice.uid)
        .getDocuments([readError](const auto&, const auto& error) { *readError = error; });
    QTRY_VERIFY_WITH_TIMEOUT(readError->has_value(), timeout);
    QVERIFY(readError->value().has_value());
    QCOMPARE(readError->value()->code, permissionDenied);

    const auto reference = bob.collection(FolderFSManager::collectionName).document(documents.first().documentID());
    auto changeErrors = std::make_shared<QList<int>>();
    reference.updateData({{"name", "taken"}, {"userId", m_bob.uid}},
                         [changeErrors](const auto& error) { changeErrors->append(error ? error->code : 0); });
    reference.deleteDocument([changeErrors](const auto& error) { changeErrors->append(error ? error->code : 0); });
    QTRY_COMPARE_WITH_TIMEOUT(changeErrors->size(), 2, timeout);
    QCOMPARE(*changeErrors, (QList<int>{permissionDenied, permissionDenied}));

    const auto after = stored(FolderFSManager::collectionName, folder.id);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first().data(), documents.first().data());
}

QTEST_MAIN(TestFSManagers)
#include "tst_fsmanagers.moc"

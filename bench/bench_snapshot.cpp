// The first cloud delivery on a fresh profile: N sealed notes (about 2 KB of HTML each) written to
// the Firestore emulator by another client, then this program's listeners start and every
// document is opened and stored. Needs the emulators' addresses in the environment
// (FIRESTORE_EMULATOR_HOST, FIREBASE_AUTH_EMULATOR_HOST, GCLOUD_PROJECT; tests/sync/cloudemulators.sh)
// and an empty profile in TIVRA_NOTE_HOME. Usage: bench_snapshot [NOTES]   (default 1000)
//
// Prints "key value" lines: delivery_ms (listeners started to every note opened and stored),
// derivations_ms (the PBKDF2 derivations opening them needs, two per sealed field, spread over
// every core: the floor), cores, main_thread_longest_ms (the longest event the main thread handled
// meanwhile) and idle_main_thread_longest_ms (the same over an idle second before, for reference).
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "core/settings.h"
#include "data/lsmanager.h"
#include "data/newrecord.h"
#include "sync/cloudconfiguration.h"
#include "sync/firestore/client.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"
#include "sync/sealedbytes.h"
#include "sync/sealedtext.h"
#include "timedapplication.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace tivra;

namespace {

constexpr const char* project = "demo-tivra-note";

QByteArray post(const QUrl& url, const QByteArray& body, const QByteArray& token = {},
                int* status = nullptr) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

QString environment(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

struct Account {
    QString uid;
    QString idToken;
};

Account signUp() {
    const QUrl url(QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1/accounts:signUp?key=any")
                       .arg(environment("FIREBASE_AUTH_EMULATOR_HOST")));
    const QJsonObject body{
        {QStringLiteral("email"), data::NewRecord::identifier().toLower() + QStringLiteral("@bench.test")},
        {QStringLiteral("password"), QStringLiteral("bench-secret")},
        {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject answer =
        QJsonDocument::fromJson(post(url, QJsonDocument(body).toJson(QJsonDocument::Compact))).object();
    return {answer.value(QStringLiteral("localId")).toString(),
            answer.value(QStringLiteral("idToken")).toString()};
}

QJsonObject text(const QString& value) {
    return QJsonObject{{QStringLiteral("stringValue"), value}};
}

/// Writes `count` sealed notes of the account as another client would (the REST API).
bool seed(const Account& account, int count) {
    const QString content =
        QStringLiteral("<div>") + QString(2000, QLatin1Char('n')) + QStringLiteral("</div>");
    // Sealed on every core: this is the other client's work, not what is measured.
    std::vector<QJsonObject> documents(static_cast<size_t>(count));
    const auto make = [&](int i) {
        const QString id = data::NewRecord::identifier();
        const QDateTime date =
            QDateTime::fromString(QStringLiteral("2024-01-01T00:00:00Z"), Qt::ISODate).addSecs(i * 60);
        return QJsonObject{
            {QStringLiteral("name"),
             QStringLiteral("projects/%1/databases/(default)/documents/%2/%3")
                 .arg(QLatin1String(project), sync::NotesFSManager::collectionName, id)},
            {QStringLiteral("fields"),
             QJsonObject{{QStringLiteral("id"), text(id)},
                         {QStringLiteral("userId"), text(account.uid)},
                         {QStringLiteral("title"),
                          text(sync::SealedText::seal(QStringLiteral("Note %1").arg(i), account.uid).text)},
                         {QStringLiteral("content"), text(sync::SealedText::seal(content, account.uid).text)},
                         {QStringLiteral("createdDate"), text(data::NewRecord::noteDate(date))},
                         {QStringLiteral("folderId"), text(QStringLiteral("quick_notes"))}}}};
    };
    std::atomic<int> next(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < QThread::idealThreadCount(); ++t) {
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                documents[i] = make(i);
        });
    }
    for (auto& thread : threads)
        thread.join();
    const QUrl commit(QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents:commit")
                          .arg(environment("FIRESTORE_EMULATOR_HOST"), QLatin1String(project)));
    for (size_t from = 0; from < documents.size(); from += 400) {
        QJsonArray writes;
        for (size_t i = from; i < std::min(documents.size(), from + 400); ++i)
            writes.append(QJsonObject{{QStringLiteral("update"), documents[i]}});
        int status = 0;
        const QByteArray answer = post(
            commit,
            QJsonDocument(QJsonObject{{QStringLiteral("writes"), writes}}).toJson(QJsonDocument::Compact),
            account.idToken.toUtf8(), &status);
        if (status != 200) {
            std::fprintf(stderr, "seeding failed (%d): %s\n", status, answer.left(400).constData());
            return false;
        }
    }
    return true;
}

/// Wall time of `derivations` PBKDF2 derivations as the sealing runs them, spread over `cores` threads.
double derivationFloor(int derivations, int cores) {
    const QByteArray password = QByteArrayLiteral("benchmark-user-id-0123456789");
    const QByteArray salt("8 bytes!");
    std::atomic<int> left(derivations);
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < cores; ++t) {
        threads.emplace_back([&] {
            unsigned char key[sync::SealedBytes::kKeyLength];
            while (left.fetch_sub(1) > 0) {
                PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                                       reinterpret_cast<const unsigned char*>(salt.constData()),
                                       int(salt.size()), sync::SealedBytes::kIterations, sizeof key, key);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    return timer.nsecsElapsed() / 1e6;
}

qint64 storedNotes() {
    sqlite3* db = data::LSManager::shared().viewContext().handle();
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM NoteListCD", -1, &count, nullptr);
    qint64 stored = -1;
    if (sqlite3_step(count) == SQLITE_ROW)
        stored = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    return stored;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TimedApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (environment("FIRESTORE_EMULATOR_HOST").isEmpty() ||
        environment("FIREBASE_AUTH_EMULATOR_HOST").isEmpty()) {
        std::fprintf(stderr, "the emulators' addresses are not in the environment\n");
        return 2;
    }
    const Account account = signUp();
    if (account.uid.isEmpty() || !seed(account, count))
        return 1;

    const int cores = QThread::idealThreadCount();
    // Two derivations open each sealed field: the title and the content of every note.
    const double floor = derivationFloor(4 * count, cores);

    core::Settings::shared().setUserID(account.uid);
    core::Settings::shared().setCloudSyncActive(true);
    qputenv(sync::CloudConfiguration::emulatorIdTokenVariable, account.idToken.toUtf8());
    sync::CloudConfiguration::configureDefault();
    sync::CloudConfiguration::registerCloudStores();
    app::StateValue::shared(); // the lists follow the delivery as in the window
    while (app::NoteLibrary::shared().isLoading() || !app::NoteLibrary::shared().noteFetchCompleted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // For reference: the longest event of an idle second.
    application.measuring = true;
    application.longest = 0;
    QEventLoop idle;
    QTimer::singleShot(1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double idleLongest = application.longest;

    application.longest = 0;
    QElapsedTimer timer;
    timer.start();
    sync::FolderFSManager::shared().startListening();
    sync::NotesFSManager::shared().startListening();
    QEventLoop delivered;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &delivered, [&] {
        if (sync::NotesFSManager::shared().firstSnapshotApplied() || timer.elapsed() > 600000)
            delivered.quit();
    });
    poll.start(1);
    delivered.exec();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    application.measuring = false;

    const qint64 stored = storedNotes();
    if (stored != count) {
        std::fprintf(stderr, "%lld of %d notes stored\n", stored, count);
        return 1;
    }
    std::printf("delivery_ms %.1f\nderivations_ms %.1f\ncores %d\nmain_thread_longest_ms "
                "%.2f\nidle_main_thread_longest_ms %.2f\n",
                elapsed, floor, cores, application.longest, idleLongest);
    std::fflush(stdout);
    sync::CloudConfiguration::stopCloud();
    return 0;
}

#pragma once

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>

/// The Cloud Firestore and Firebase Auth emulators the test run started (tests/sync/cloudemulators.sh,
/// CTest fixture "cloud_emulators"). `load()` puts their addresses into this process's environment
/// (FIRESTORE_EMULATOR_HOST, FIREBASE_AUTH_EMULATOR_HOST, GCLOUD_PROJECT), where the client reads them.
class CloudEmulators {
public:
    static constexpr const char* project = "demo-tivra-note";

    /// A user of the Auth emulator.
    struct Account {
        QString uid;
        QString idToken;
    };

    /// Reads the emulators' addresses; returns why it cannot, or an empty text.
    static QString load() {
        const QString path = QString::fromLocal8Bit(qgetenv("TIVRA_TEST_EMULATORS"));
        if (path.isEmpty())
            return QStringLiteral(
                "TIVRA_TEST_EMULATORS is not set: run this test through ctest, which starts the emulators");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral(
                       "cannot read %1: the emulators did not start (see the test cloud_emulators_start)")
                .arg(path);
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            const int equals = line.indexOf('=');
            if (equals > 0)
                qputenv(line.left(equals).constData(), line.mid(equals + 1));
        }
        return {};
    }

    static QString firestoreHost() { return QString::fromLocal8Bit(qgetenv("FIRESTORE_EMULATOR_HOST")); }
    static QString authHost() { return QString::fromLocal8Bit(qgetenv("FIREBASE_AUTH_EMULATOR_HOST")); }

    /// Deletes every document of the Firestore emulator; true on success.
    static bool wipeFirestore() {
        const QUrl url(QStringLiteral("http://%1/emulator/v1/projects/%2/databases/(default)/documents")
                           .arg(firestoreHost(), QLatin1String(project)));
        return send("DELETE", url, {}).first == 200;
    }

    /// Signs up a new user with the Auth emulator's REST API.
    static Account signUp(const QString& email, const QString& password) {
        const QUrl url(QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1/accounts:signUp?key=any")
                           .arg(authHost()));
        const QJsonObject body{{QStringLiteral("email"), email},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("returnSecureToken"), true}};
        const auto [status, reply] = send("POST", url, QJsonDocument(body).toJson(QJsonDocument::Compact));
        const QJsonObject answer = QJsonDocument::fromJson(reply).object();
        if (status != 200)
            return {};
        return {answer.value(QStringLiteral("localId")).toString(),
                answer.value(QStringLiteral("idToken")).toString()};
    }

    /// One request to the Firestore emulator's REST API as the database's owner (no rules apply):
    /// `path` lies below the default database's documents. Waited for; returns the status and the body.
    static std::pair<int, QByteArray> asFirestoreOwner(const QByteArray& verb, const QString& path,
                                                       const QByteArray& body = {}) {
        const QUrl url(QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents/%3")
                           .arg(firestoreHost(), QLatin1String(project), path));
        return send(verb, url, body, "Bearer owner");
    }

    /// One HTTP request, waited for; returns the status and the body.
    static std::pair<int, QByteArray> send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                           const QByteArray& authorization = {}) {
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        QNetworkReply* reply = manager.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return {status, answer};
    }
};

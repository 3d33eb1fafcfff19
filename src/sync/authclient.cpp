/*
 * Sends the account requests and turns each answer into a session or an error. Sign up and sign in
 * share a JSON body built in `sendAccounts`, while `refresh` posts a form; both end in `send`,
 * which owns the timeout, the status check and the parsing. The `tokenReply` flag travels with the
 * request because the two kinds of answer name their fields differently and report errors in
 * different shapes.
 */
#include "sync/authclient.h"

#include "sync/autherrors.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tivra::sync {

namespace {

constexpr int requestTimeoutMs = 30000;

QString text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

/// The session described by an answer of `accounts:*` (camel-case keys) or of `token` (snake case).
std::optional<AuthSession> sessionFrom(const QJsonObject& answer, bool tokenReply) {
    AuthSession session;
    QString expiresIn;
    if (tokenReply) {
        session.uid = text(answer, "user_id");
        session.idToken = text(answer, "id_token");
        session.refreshToken = text(answer, "refresh_token");
        expiresIn = text(answer, "expires_in");
    } else {
        session.uid = text(answer, "localId");
        session.email = text(answer, "email");
        session.idToken = text(answer, "idToken");
        session.refreshToken = text(answer, "refreshToken");
        expiresIn = text(answer, "expiresIn");
    }
    // A session without a user id, ID token or refresh token is of no use, so the whole answer is
    // rejected. A missing email is accepted, since the token answer yields none.
    if (session.uid.isEmpty() || session.idToken.isEmpty() || session.refreshToken.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = expiresIn.toLongLong(&ok);
    // The lifetime arrives as text and is counted from now on the local clock: "1800" gives half
    // an hour. Missing, unreadable, zero or negative values fall back to one hour.
    session.idTokenExpiry = QDateTime::currentDateTimeUtc().addSecs(ok && seconds > 0 ? seconds : 3600);
    return session;
}

} // namespace

AuthClient::AuthClient(AuthEndpoints endpoints, QObject* parent)
    : QObject(parent), m_endpoints(std::move(endpoints)), m_network(new QNetworkAccessManager(this)) {}

void AuthClient::signUp(const QString& email, const QString& password, core::Completion<AuthSession> done) {
    sendAccounts(QStringLiteral("signUp"), email, password, std::move(done));
}

void AuthClient::signIn(const QString& email, const QString& password, core::Completion<AuthSession> done) {
    sendAccounts(QStringLiteral("signInWithPassword"), email, password, std::move(done));
}

void AuthClient::sendAccounts(const QString& method, const QString& email, const QString& password,
                              core::Completion<AuthSession> done) {
    QNetworkRequest request(m_endpoints.accountsUrl(method));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("returnSecureToken"), true}};
    send(request, QJsonDocument(body).toJson(QJsonDocument::Compact), false, std::move(done));
}

void AuthClient::refresh(const QString& refreshToken, core::Completion<AuthSession> done) {
    QNetworkRequest request(m_endpoints.tokenUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // Percent-encoding is needed because a "+", "&" or "=" inside the token would otherwise be
    // read as form syntax.
    const QByteArray form = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken);
    send(request, form, true, std::move(done));
}

void AuthClient::send(const QNetworkRequest& original, const QByteArray& body, bool tokenReply,
                      core::Completion<AuthSession> done) {
    // With unusable endpoints nothing is sent, and `done` runs before this call returns; in the
    // other cases it runs later, from the reply's finished signal.
    if (!m_endpoints.isUsable()) {
        done(core::Result<AuthSession>::failure(
            accountError(QStringLiteral("Cloud accounts are not available: %1.").arg(m_endpoints.problem))));
        return;
    }
    QNetworkRequest request(original);
    // Qt aborts a transfer that makes no progress for 30000 ms; the reply then finishes with
    // `OperationCanceledError`, which the handler words as a timeout.
    request.setTransferTimeout(requestTimeoutMs);
    QNetworkReply* reply = m_network->post(request, body);
    // The client is the connection's context object: once it is destroyed, the handler no longer
    // runs and `done` is not called.
    connect(reply, &QNetworkReply::finished, this, [reply, tokenReply, done = std::move(done)] {
        // A reply must not be deleted directly inside its own finished signal; deferred deletion
        // also covers every early return below.
        reply->deleteLater();
        // The HTTP status, not the reply's error code, tells the cases apart: Qt reports an error
        // for a 400 answer too, yet its body carries the service's reason.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray bytes = reply->readAll();
        if (!status.isValid()) {
            // No answer from the service at all: the network or the address is at fault.
            done(core::Result<AuthSession>::failure(accountError(
                QStringLiteral("Cannot reach the cloud account service. Check the network connection.%1")
                    .arg(reply->error() == QNetworkReply::OperationCanceledError
                             ? QStringLiteral(" (the request timed out)")
                             : QString()))));
            return;
        }
        // A body that is not a JSON object becomes an empty object, so it ends as an empty message
        // or an unreadable answer below.
        const QJsonObject answer = QJsonDocument::fromJson(bytes).object();
        if (status.toInt() != 200) {
            const QJsonObject error = answer.value(QStringLiteral("error")).toObject();
            QString message = error.value(QStringLiteral("message")).toString();
            // The token call may send `error` as a plain string instead of an object, which leaves
            // `message` empty above. Upper case brings it to the style of the other codes:
            // "invalid_grant" becomes "INVALID_GRANT".
            if (message.isEmpty() && tokenReply)
                message = answer.value(QStringLiteral("error")).toString().toUpper();
            done(core::Result<AuthSession>::failure(authServiceError(message)));
            return;
        }
        const std::optional<AuthSession> session = sessionFrom(answer, tokenReply);
        if (!session) {
            done(core::Result<AuthSession>::failure(accountError(
                QStringLiteral("The account service sent an answer this program cannot read."))));
            return;
        }
        done(core::Result<AuthSession>::success(*session));
    });
}

} // namespace tivra::sync

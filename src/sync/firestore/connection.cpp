/*
 * Sets up one gRPC channel and stub from the configuration and stamps each call's context with
 * routing metadata and the current bearer token. The configuration, channel and stub are fixed at
 * construction, while the token and the user read from it can change later and are guarded by one
 * mutex. A context copies the token when it is made, so a new token takes effect from the next
 * call.
 */
#include "sync/firestore/connection.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

namespace tivra::sync::firestore {

Connection::Connection(Configuration configuration) : m_configuration(std::move(configuration)) {
    grpc::ChannelArguments arguments;
    // Notice a dead connection under an idle listener within about a minute.
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 30000);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10000);
    // With 0, keepalive pings are sent while a call is open, so a channel without calls stays
    // quiet.
    arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
    // Reconnect promptly once the server is back; the listeners keep their own backoff.
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 5000);
    auto credentials = m_configuration.usesEmulator() ? grpc::InsecureChannelCredentials()
                                                      : grpc::SslCredentials(grpc::SslCredentialsOptions());
    m_channel = grpc::CreateCustomChannel(m_configuration.target().toStdString(), credentials, arguments);
    m_stub = google::firestore::v1::Firestore::NewStub(m_channel);
}

std::unique_ptr<grpc::ClientContext> Connection::newContext(std::chrono::seconds deadline) const {
    auto context = std::make_unique<grpc::ClientContext>();
    const std::string database = m_configuration.databaseName().toStdString();
    context->AddMetadata("google-cloud-resource-prefix", database);
    context->AddMetadata("x-goog-request-params", "database=" + database);
    {
        std::lock_guard lock(m_mutex);
        if (!m_idToken.empty())
            context->AddMetadata("authorization", "Bearer " + m_idToken);
    }
    // Zero, the default, sets no deadline; a listener's stream needs that because it stays open
    // indefinitely.
    if (deadline.count() > 0)
        context->set_deadline(std::chrono::system_clock::now() + deadline);
    return context;
}

std::string Connection::documentsRoot() const {
    return m_configuration.databaseName().toStdString() + "/documents";
}

bool Connection::hasIdToken() const {
    std::lock_guard lock(m_mutex);
    return !m_idToken.empty();
}

// The token is three parts joined by dots, and the middle one holds the claims as base64url JSON.
// "user_id" wins and "sub" is the fallback; an empty or unreadable token yields an empty user.
void Connection::setIdToken(const QString& token) {
    // Only read to tell whose writes these are; the server checks the token itself.
    const QByteArray payload =
        QByteArray::fromBase64(token.section(QLatin1Char('.'), 1, 1).toLatin1(),
                               QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QJsonObject claims = QJsonDocument::fromJson(payload).object();
    const QString userId =
        claims.value(QStringLiteral("user_id")).toString(claims.value(QStringLiteral("sub")).toString());
    // The token is parsed before locking, and both members change under one lock, so no reader
    // sees a half-written value.
    std::lock_guard lock(m_mutex);
    m_idToken = token.toStdString();
    m_userId = userId;
}

QString Connection::userId() const {
    std::lock_guard lock(m_mutex);
    return m_userId;
}

} // namespace tivra::sync::firestore

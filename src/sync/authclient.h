#pragma once

#include "core/result.h"
#include "sync/authendpoints.h"
#include "sync/authsession.h"

#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace tivra::sync {

/// Firebase Authentication's REST API for email and password accounts: sign up, sign in, and the
/// exchange of a refresh token for a fresh ID token. Every call is asynchronous; completions run
/// on the thread the client lives on (the main thread). Passwords and tokens are never logged.
class AuthClient final : public QObject {
    Q_OBJECT
public:
    explicit AuthClient(AuthEndpoints endpoints, QObject* parent = nullptr);

    const AuthEndpoints& endpoints() const { return m_endpoints; }
    /// Creates an account (`accounts:signUp`) and signs it in.
    void signUp(const QString& email, const QString& password, core::Completion<AuthSession> done);
    /// Signs in an existing account (`accounts:signInWithPassword`).
    void signIn(const QString& email, const QString& password, core::Completion<AuthSession> done);
    /// Exchanges a refresh token for a new ID token (the secure-token `token` call). The session
    /// it reports has no email.
    void refresh(const QString& refreshToken, core::Completion<AuthSession> done);

private:
    void sendAccounts(const QString& method, const QString& email, const QString& password,
                      core::Completion<AuthSession> done);
    void send(const QNetworkRequest& request, const QByteArray& body, bool tokenReply,
              core::Completion<AuthSession> done);

    AuthEndpoints m_endpoints;
    QNetworkAccessManager* m_network;
};

} // namespace tivra::sync

#pragma once

#include "core/result.h"
#include "sync/authclient.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace tivra::sync {

/// The user's cloud account (Firebase Authentication, email and password). Signing in writes the
/// account's uid to the `userID` setting and its email to `accountEmail`, and keeps the refresh
/// token in the system keychain; signing out removes all three. Hands out fresh ID tokens for the
/// cloud database client. Lives on the main thread; every call is asynchronous and completes
/// there. Passwords, tokens and the uid are never logged.
class CloudAccount final : public QObject {
    Q_OBJECT
public:
    /// Receives an ID token: called on the main thread.
    using TokenReceiver = std::function<void(const QString& idToken)>;
    /// Asks for a valid ID token; callable from any thread, answers on the main thread with the
    /// token, or the empty text when there is none (signed out, unreachable service).
    using IdTokenProvider = std::function<void(TokenReceiver)>;

    /// The shared account, talking to the endpoints of the cloud configuration.
    static CloudAccount& shared();
    /// An account talking to the given endpoints (tests make their own).
    explicit CloudAccount(AuthEndpoints endpoints, QObject* parent = nullptr);

    /// Why accounts and sync cannot work in this copy: no cloud project is set up (nothing names
    /// a project and its API key, the build ships none), or the one set up is incomplete or
    /// unreadable. Empty when they can. Read as at start: the endpoints this account was made with,
    /// and the database client's configuration.
    QString setupProblem() const;
    /// The file that sets a cloud project up: `cloud.json` in the profile directory, a JSON object
    /// with "projectId" and "apiKey"; read at start.
    static QString setupFile();

    /// True when the `userID` setting holds an account's uid.
    bool isSignedIn() const;
    /// The signed-in account's email; empty when signed out.
    QString email() const;
    /// The signed-in account's uid (the `userID` setting); empty when signed out.
    QString uid() const;

    /// Creates an account and signs it in.
    void signUp(const QString& email, const QString& password, core::Completion<bool> done);
    /// Signs in an existing account, replacing any account signed in before.
    void signIn(const QString& email, const QString& password, core::Completion<bool> done);
    /// Forgets the account: the keychain entry, `userID` and `accountEmail`. The local data stays.
    void signOut(core::Completion<bool> done);

    /// A valid ID token: the one in hand while it has more than a minute left, otherwise one
    /// obtained with the refresh token from the keychain.
    void freshIdToken(core::Completion<QString> done);
    /// `freshIdToken` as a plain function the cloud database client can call from any thread.
    IdTokenProvider idTokenProvider();
    /// Hands a valid ID token to `apply` now (when signed in) and again before each expires, for as
    /// long as this account lives. Failures are logged and retried a minute later.
    void keepIdTokenFresh(TokenReceiver apply);

Q_SIGNALS:
    /// The signed-in account changed (signed in, signed out).
    void accountChanged();

private:
    void authenticate(bool create, const QString& email, const QString& password,
                      core::Completion<bool> done);
    void adopt(const AuthSession& session, const QString& email, core::Completion<bool> done);
    void finishRefresh(const core::Result<QString>& outcome);
    void scheduleKeepFresh(int milliseconds);
    void renewForKeeper();

    AuthClient* m_client;
    QString m_idToken;
    QDateTime m_idTokenExpiry;
    QList<core::Completion<QString>> m_waitingForToken;
    TokenReceiver m_keeper;
    QTimer* m_keeperTimer = nullptr;
};

} // namespace tivra::sync

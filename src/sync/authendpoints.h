#pragma once

#include <QString>
#include <QUrl>

namespace tivra::sync {

/// Where Firebase Authentication's REST API is reached: the hosted service over TLS, or the Auth
/// emulator named by `FIREBASE_AUTH_EMULATOR_HOST` (host:port, plaintext). The API key comes from the
/// same configuration the Firestore client reads (the shipped resource, then `cloud.json` in the
/// profile directory).
struct AuthEndpoints {
    QString apiKey;
    /// host:port of the Auth emulator; empty for the hosted service.
    QString emulatorHost;
    /// Why accounts cannot be used with this configuration (empty when they can).
    QString problem;

    /// Reads the API key from the cloud configuration and the emulator from the environment.
    static AuthEndpoints load();

    /// True when requests can be sent.
    bool isUsable() const { return problem.isEmpty(); }
    /// The identity toolkit's `accounts:<method>` address ("signUp", "signInWithPassword").
    QUrl accountsUrl(const QString& method) const;
    /// The secure-token service's `token` address (refresh token → ID token).
    QUrl tokenUrl() const;
    /// Where account requests go, without the key: the hosted service, or "http://host:port" of
    /// the emulator. A refresh token is only ever sent to the origin it was issued by.
    QString origin() const;

private:
    QUrl withKey(const QString& host, const QString& path) const;
};

} // namespace tivra::sync

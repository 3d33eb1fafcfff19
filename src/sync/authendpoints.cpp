/*
 * Decides where account requests go and builds their URLs. `load` reads the emulator variable and
 * the configuration once; afterwards a non-empty `emulatorHost` is the single switch between the
 * emulator over plain HTTP and Google's hosts over HTTPS. A reason the endpoints cannot be used is
 * kept as text in `problem`.
 */
#include "sync/authendpoints.h"

#include "sync/firestore/configuration.h"
#include "sync/firestore/emulatorhost.h"

#include <QUrlQuery>

namespace tivra::sync {

namespace {
// The emulator accepts any key; one is sent all the same, as the client libraries do.
const QString emulatorKey = QStringLiteral("emulator-key");
} // namespace

AuthEndpoints AuthEndpoints::load() {
    AuthEndpoints endpoints;
    endpoints.emulatorHost = QString::fromLocal8Bit(qgetenv("FIREBASE_AUTH_EMULATOR_HOST")).trimmed();
    const firestore::Configuration configuration = firestore::Configuration::load();
    endpoints.apiKey = configuration.apiKey;
    if (!endpoints.emulatorHost.isEmpty()) {
        endpoints.problem =
            firestore::EmulatorHost::problem("FIREBASE_AUTH_EMULATOR_HOST", endpoints.emulatorHost);
        // A configured key is kept even with the emulator; the placeholder only fills an empty
        // one.
        if (endpoints.apiKey.isEmpty())
            endpoints.apiKey = emulatorKey;
    } else if (endpoints.apiKey.isEmpty()) {
        // Without an emulator a missing key is recorded here rather than failing the load, so the
        // caller can show the reason later.
        endpoints.problem = QStringLiteral("no API key is configured for cloud accounts");
    }
    return endpoints;
}

QUrl AuthEndpoints::withKey(const QString& host, const QString& path) const {
    QUrl url;
    if (emulatorHost.isEmpty()) {
        url = QUrl(QStringLiteral("https://%1%2").arg(host, path));
    } else {
        // The emulator serves every Google host under its own address, host name as first segment.
        url = QUrl(QStringLiteral("http://%1/%2%3").arg(emulatorHost, host, path));
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), apiKey);
    url.setQuery(query);
    return url;
}

QString AuthEndpoints::origin() const {
    // The origin is only scheme and host, without the path, the key or the emulator's host name
    // segment.
    return emulatorHost.isEmpty() ? QStringLiteral("https://securetoken.googleapis.com")
                                  : QStringLiteral("http://") + emulatorHost;
}

QUrl AuthEndpoints::accountsUrl(const QString& method) const {
    return withKey(QStringLiteral("identitytoolkit.googleapis.com"),
                   QStringLiteral("/v1/accounts:") + method);
}

QUrl AuthEndpoints::tokenUrl() const {
    return withKey(QStringLiteral("securetoken.googleapis.com"), QStringLiteral("/v1/token"));
}

} // namespace tivra::sync

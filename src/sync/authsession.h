#pragma once

#include <QDateTime>
#include <QString>

namespace tivra::sync {

/// What Firebase Authentication hands back for a signed-in user. The tokens are secrets: never
/// logged, never stored in settings.
struct AuthSession {
    QString uid;
    QString email;
    QString idToken;
    QString refreshToken;
    /// When `idToken` stops being accepted.
    QDateTime idTokenExpiry;
};

} // namespace tivra::sync

#pragma once

#include "ui/lock/authenticationerror.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tivra::ui::lock {

/// One password check through PAM: starts the service for the user, answers the password prompt
/// with the given password, and ends. Blocking (PAM may wait seconds after a wrong password):
/// run it on a worker thread. Holds no state between calls; never logs the password.
class PamRequest final {
public:
    /// The outcome of a check: nothing on success, otherwise the mapped error.
    using Outcome = std::optional<AuthenticationError>;

    /// True when PAM can be started with `service` for `user` (nothing is asked).
    static bool canStart(const QString& service, const QString& user);
    /// Checks `password` for `user` with `service`. The password bytes are wiped afterwards.
    static Outcome authenticate(const QString& service, const QString& user, QByteArray password);
    /// How a PAM status becomes an outcome; `text` is the module's last error message, if any.
    static Outcome map(int status, const QString& text);
};

} // namespace tivra::ui::lock

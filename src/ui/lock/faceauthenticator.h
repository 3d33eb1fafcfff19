#pragma once

#include "ui/lock/authenticationerror.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tivra::ui::lock {

class AuthenticationDialog;

/// Asks the user who owns this session to prove it with their account password, through PAM, as
/// screen lockers do: our own dialog collects the password, the PAM conversation runs on a worker
/// thread, and the completion runs exactly once, on the main thread. A wrong password keeps the
/// dialog open for another try, up to `passwordTries` in one request; the last wrong one fails the
/// request. Counts consecutive failed requests. One instance per process (`shared`); main thread
/// only.
class FaceAuthenticator final : public QObject {
    Q_OBJECT
public:
    /// Nothing on success, otherwise why the request failed.
    using Outcome = std::optional<AuthenticationError>;
    using Completion = std::function<void(const Outcome&)>;

    /// Consecutive failures from which later requests offer "Enter Passcode" as the fallback title.
    static constexpr int maxFailedAttempts = 3;
    /// Wrong passwords one request takes before it fails (a typo can be corrected).
    static constexpr int passwordTries = 3;

    static FaceAuthenticator& shared();

    /// Seconds within which an earlier success of this process is accepted without asking again;
    /// 0 means never.
    double allowableReuseDuration = 0;
    /// Consecutive failed requests; back to 0 after a success.
    int failedAttempts() const { return m_failedAttempts; }

    /// True only when a request can really be evaluated: the user is known and a PAM service for
    /// the password check can be started. Shows nothing.
    bool canAuthenticate();

    /// Shows the password dialog with `reason` ("Authenticate with Face ID" when empty) and the
    /// given button titles (absent: "Use Password" and "Cancel"), checks the passwords entered and
    /// calls `completion` once, on the main thread: on success, on the cancel (a `biometryFailed`
    /// error whose refusal is `cancelled`), on the `passwordTries`-th wrong password (refusal
    /// `wrongPassword`) or on any other failure of the check. Returns at once. Each request is
    /// independent.
    void authenticate(const QString& reason, const std::optional<QString>& fallbackTitle,
                      const std::optional<QString>& cancelTitle, Completion completion);

    /// Where PAM service files are looked for (the system's directories unless changed; tests point
    /// this at the service directory of their PAM wrapper).
    void setServiceDirectories(const QStringList& directories);

private:
    struct Request;

    FaceAuthenticator();
    QString service();
    void check(const std::shared_ptr<Request>& request, const QString& password);
    void checked(const std::shared_ptr<Request>& request, const Outcome& outcome);
    void finish(const std::shared_ptr<Request>& request, const Outcome& outcome);

    int m_failedAttempts = 0;
    QElapsedTimer m_lastSuccess;
    QStringList m_serviceDirectories;
    std::optional<QString> m_service;
};

} // namespace tivra::ui::lock

#pragma once

#include <QString>

namespace tivra::ui::lock {

/// Why a system-authentication request failed.
class AuthenticationError final {
public:
    enum class Case {
        biometryFailed,       ///< a wrong password, the user's cancel, or another refusal; carries its text
        biometryNotAvailable, ///< no usable authentication service or user
        biometryLockout,      ///< too many failed attempts
        biometryNotEnrolled,  ///< no identity enrolled (kept for completeness; the password service has none)
        unknown,              ///< the request failed outside the authentication service
    };

    /// What stands behind a `biometryFailed` error, where the lock treats them differently.
    enum class Refusal {
        other,         ///< any other refusal of the service
        wrongPassword, ///< the password did not match (the user may try again)
        cancelled,     ///< the user cancelled the request
    };

    static AuthenticationError failed(const QString& message, Refusal refusal = Refusal::other) {
        return AuthenticationError(Case::biometryFailed, message, refusal);
    }
    static AuthenticationError of(Case kind) { return AuthenticationError(kind, QString(), Refusal::other); }

    Case kind() const { return m_kind; }
    /// Why a `biometryFailed` error was raised (`other` for the other cases).
    Refusal refusal() const { return m_refusal; }
    /// The text a `biometryFailed` error carries.
    const QString& message() const { return m_message; }
    /// The text shown for this error.
    QString localizedDescription() const;

private:
    AuthenticationError(Case kind, QString message, Refusal refusal)
        : m_kind(kind), m_message(std::move(message)), m_refusal(refusal) {}

    Case m_kind;
    QString m_message;
    Refusal m_refusal;
};

} // namespace tivra::ui::lock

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

    static AuthenticationError failed(const QString& message) {
        return AuthenticationError(Case::biometryFailed, message);
    }
    static AuthenticationError of(Case kind) { return AuthenticationError(kind, QString()); }

    Case kind() const { return m_kind; }
    /// The text a `biometryFailed` error carries.
    const QString& message() const { return m_message; }
    /// The text shown for this error.
    QString localizedDescription() const;

private:
    AuthenticationError(Case kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    Case m_kind;
    QString m_message;
};

} // namespace tivra::ui::lock

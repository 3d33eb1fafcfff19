#pragma once

#include "core/error.h"

#include <QString>

namespace tivra::sync {

/// The error domain of the cloud account's failures.
inline const QString accountErrorDomain = QStringLiteral("CloudAccount");

/// Turns the error code Firebase Authentication answers with ("EMAIL_EXISTS",
/// "INVALID_LOGIN_CREDENTIALS : …") into an error whose description a user can read.
core::Error authServiceError(const QString& serverMessage);

/// An error of the cloud account with the given description.
core::Error accountError(const QString& description);

} // namespace tivra::sync

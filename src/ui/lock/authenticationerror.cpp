/*
 * Turns an error into the text shown for it: `biometryFailed` gives the message it carries, the
 * other cases a fixed sentence.
 */
#include "ui/lock/authenticationerror.h"

namespace tivra::ui::lock {

QString AuthenticationError::localizedDescription() const {
    switch (m_kind) {
    case Case::biometryFailed:
        return m_message;
    case Case::biometryNotAvailable:
        return QStringLiteral("Biometric authentication is not available for this device.");
    case Case::biometryLockout:
        return QStringLiteral(
            "Biometry is locked out due to too many failed attempts. Enter passcode to unlock.");
    case Case::biometryNotEnrolled:
        return QStringLiteral("No biometric identity enrolled. Please enroll your biometric identity.");
    // Leaves the switch for the general sentence below. Without a `default`, compilers can warn
    // when a new case is not handled here.
    case Case::unknown:
        break;
    }
    return QStringLiteral("An unknown error occurred.");
}

} // namespace tivra::ui::lock

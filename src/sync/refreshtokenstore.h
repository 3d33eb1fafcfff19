#pragma once

#include "core/result.h"

#include <QString>

namespace tivra::sync {

/// Keeps the cloud account's refresh token in the system keychain (the Secret Service through
/// QtKeychain), never in a plain file: one entry per profile, cloud project and account service,
/// so a token is only read back (and sent) where it was made — a changed project, or an emulator
/// variable pointing elsewhere, finds no token. Calls are asynchronous; completions
/// run on the main thread.
class RefreshTokenStore final {
public:
    /// The keychain service the entries are filed under.
    static const QString service;
    /// The key of this profile's entry for the configured project and account service.
    static QString entryKey();

    /// Stores `token`, replacing any earlier one.
    static void save(const QString& token, core::Completion<bool> done);
    /// Reads the stored token; the empty text when there is none.
    static void load(core::Completion<QString> done);
    /// Removes the stored token; succeeds when there was none.
    static void remove(core::Completion<bool> done);
};

} // namespace tivra::sync

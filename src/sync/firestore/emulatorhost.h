#pragma once

#include <QString>

namespace tivra::sync::firestore {

/// Decides whether an emulator address from the environment (`FIRESTORE_EMULATOR_HOST`,
/// `FIREBASE_AUTH_EMULATOR_HOST`) may be used. Traffic to an emulator is plaintext and carries the
/// account's tokens, so only this machine's loopback addresses are accepted ("localhost",
/// 127.0.0.0/8, "[::1]"), unless `TIVRA_NOTE_ALLOW_REMOTE_EMULATOR=1` says otherwise.
class EmulatorHost final {
public:
    /// The variable that allows an emulator on another machine.
    static constexpr const char* allowRemoteVariable = "TIVRA_NOTE_ALLOW_REMOTE_EMULATOR";

    /// True when `hostAndPort` ("host:port") names a loopback address with a port.
    static bool isLoopback(const QString& hostAndPort);
    /// Why the value of `variable`, `hostAndPort`, may not be used; empty when it may.
    static QString problem(const char* variable, const QString& hostAndPort);
};

} // namespace tivra::sync::firestore

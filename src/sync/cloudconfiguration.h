#pragma once

#include <QString>

namespace tivra::sync {

/// Wires the cloud into the program: the database client's configuration and the cloud stores the
/// repositories write to.
class CloudConfiguration final {
public:
    /// The environment variable that hands an ID token to the client while it talks to the
    /// emulator (never honoured for the hosted service), until the signed-in account supplies one.
    static constexpr const char* emulatorIdTokenVariable = "TIVRA_NOTE_EMULATOR_ID_TOKEN";

    /// Configures the shared database client with its defaults, before any listener starts.
    static void configureDefault();
    /// Registers the shared folder and note cloud stores with the repositories.
    static void registerCloudStores();
};

} // namespace tivra::sync

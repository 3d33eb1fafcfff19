#pragma once

#include <QString>
#include <QStringList>

namespace tivra::sync {

/// Wires the cloud into the program: the database client's configuration and ID token, and the
/// cloud stores the repositories write to.
class CloudConfiguration final {
public:
    /// The environment variable that hands an ID token to the client while it talks to the
    /// emulator (never honoured for the hosted service), instead of the signed-in account's.
    static constexpr const char* emulatorIdTokenVariable = "TIVRA_NOTE_EMULATOR_ID_TOKEN";

    /// Configures the shared database client with its defaults and keeps its ID token fresh: the
    /// signed-in account's, obtained with the keychain's refresh token (or the one handed over
    /// for the emulator). The cloud stores hear of each new token.
    static void configureDefault();
    /// Registers the shared folder and note cloud stores with the repositories.
    static void registerCloudStores();

    /// Stops both cloud listeners and closes the shared client's files for the rest of the
    /// process, so that nothing in it writes the pending writes file or the document cache again.
    static void stopCloud();
    /// Deletes the profile's pending cloud writes, its cache of cloud documents, their journals and
    /// the writer leases (call `stopCloud` first). Returns the files that could not be deleted.
    static QStringList deleteCloudFiles();

    /// True when a test hands the ID token over for the emulator.
    static bool bridgesIdToken();

private:
    static QString bridgedIdToken();
    static void setIdToken(const QString& token);
};

} // namespace tivra::sync

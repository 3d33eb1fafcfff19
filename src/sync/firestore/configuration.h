#pragma once

#include <QString>

#include <chrono>

namespace tivra::sync::firestore {

/// Where the cloud database is and how to reach it. Read from the configuration shipped with the
/// app (`:/firestore/cloud.json`), overridden key by key by `cloud.json` in the profile directory
/// (a JSON object with `projectId` and `apiKey`), then by the standard environment:
/// `FIRESTORE_EMULATOR_HOST` (host:port, a loopback address: see EmulatorHost) sends the traffic to
/// the emulator in plaintext, `GCLOUD_PROJECT` names the project.
struct Configuration {
    QString projectId;
    QString apiKey;
    /// host:port of the emulator; empty for the hosted service.
    QString emulatorHost;
    /// Why the configuration cannot be used (empty when it can).
    QString problem;
    /// The longest pause before a write or a listener tries the server again (the pause grows
    /// from a second up to this while the server cannot be reached).
    std::chrono::milliseconds longestRetryPause{60000};

    /// Reads the configuration from the resource, the profile and the environment.
    static Configuration load();
    /// The profile's configuration file: `cloud.json` in the profile directory.
    static QString profileFile();

    /// True when a client can be built from it.
    bool isUsable() const { return problem.isEmpty(); }
    /// True when the traffic goes to the emulator.
    bool usesEmulator() const { return !emulatorHost.isEmpty(); }
    /// "projects/P/databases/(default)".
    QString databaseName() const;
    /// The gRPC target: the emulator's host:port or the hosted service.
    QString target() const;
};

} // namespace tivra::sync::firestore

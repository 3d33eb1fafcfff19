#pragma once

#include <QString>

namespace tivra::core {

/// Where this program keeps everything it writes: the stores, the settings, the log and the
/// cloud's pending writes. `TIVRA_NOTE_HOME` puts all of it under one directory; without it the
/// platform's standard locations are used.
class Profile final {
public:
    /// The environment variable that selects a profile directory.
    static constexpr const char* environmentVariable = "TIVRA_NOTE_HOME";

    /// Sets the application and organisation names the standard locations are derived from.
    /// Both executables call it first, so they share one profile.
    static void applyApplicationIdentity();
    /// True when `TIVRA_NOTE_HOME` is set and not empty.
    static bool isCustom();
    /// The directory for data files (stores, log, pending writes); created when missing.
    static QString dataDirectory();
    /// The full path of a file inside `dataDirectory()`.
    static QString dataFile(const QString& name);
    /// The settings file when `isCustom()`; empty otherwise (the platform's settings are used).
    static QString settingsFile();
};

} // namespace tivra::core

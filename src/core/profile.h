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
    /// The directory for data files (stores, log, pending writes); created when missing. It and
    /// the files in it are kept private to their owner: the first call of a process makes the
    /// directory 0700 and the program's files in it 0600; in the standard location, the
    /// organisation's folder above it is made 0700 too.
    static QString dataDirectory();
    /// Creates the file at `path`, when missing, readable and writable by its owner only (0600),
    /// so that whatever then writes it keeps that mode. False when it could not be created.
    static bool createPrivateFile(const QString& path);
    /// Makes the folder of the platform's settings file at `path` 0700 when it is the
    /// organisation's (ours), and creates the file 0600 when missing; an existing file of ours
    /// loses the group's and others' access. For the settings used when `isCustom()` is false.
    static void makeSettingsPrivate(const QString& path);
    /// The full path of a file inside `dataDirectory()`.
    static QString dataFile(const QString& name);
    /// The settings file when `isCustom()`; empty otherwise (the platform's settings are used).
    static QString settingsFile();
};

} // namespace tivra::core

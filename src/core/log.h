#pragma once

#include <QString>

namespace tivra::core {

/// The program's log: plain lines, each starting with the component that wrote it
/// ("LSManager Initialized", "FolderFSManager >>> Folder Observer >>> Error >> ...").
/// Lines go to standard error and to `tivra-note.log` in the profile directory.
/// Never pass a PIN, pattern, password, token or note text.
class Log final {
public:
    /// Writes one line.
    static void line(const QString& text);
    /// Writes "component >>> text".
    static void line(const QString& component, const QString& text);
    /// Stops writing to standard error (the command-line tool keeps its output clean).
    static void setEchoToStandardError(bool echo);
};

} // namespace tivra::core

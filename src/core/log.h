#pragma once

#include <QString>
#include <QtGlobal>

class QLoggingCategory;

namespace tivra::core {

/// The program's log: plain lines, each starting with the component that wrote it
/// ("LSManager Initialized", "FolderFSManager >>> Folder Observer >>> Error >> ...").
/// Every line goes to `tivra-note.log` in the profile directory, which is rotated to
/// `tivra-note.log.1` once it has grown past `rotationBytes`. Standard error only sees warnings
/// and errors, unless `TIVRA_NOTE_LOG_TO_TERMINAL` is set to 1 (then it sees every line).
/// Never pass a PIN, pattern, password, token or note text.
///
/// Each component writes through the logging category of its own, declared in its layer
/// (`logcategories.h`: "tivra.store", "tivra.sync", …); a line reads the same whatever its category,
/// and Qt's logging rules switch a category off (QT_LOGGING_RULES="tivra.firestore.info=false").
class Log final {
public:
    /// How serious a line is; only warnings and errors reach the terminal by default.
    enum class Level { Info, Warning, Error };

    /// The log file's name inside the profile directory.
    static inline const QString fileName = QStringLiteral("tivra-note.log");
    /// Size past which the log file is moved aside to "tivra-note.log.1" (the older one is dropped).
    static constexpr qint64 rotationBytes = 4 * 1024 * 1024;
    /// Set to 1 to send every line to standard error as well (for debugging).
    static constexpr const char* terminalVariable = "TIVRA_NOTE_LOG_TO_TERMINAL";

    /// Writes one ordinary line.
    static void line(const QString& text);
    /// Writes "component >>> text".
    static void line(const QString& component, const QString& text);
    /// Writes "component >>> text" as a warning: something failed and was left as it was.
    static void warning(const QString& component, const QString& text);
    /// Writes one line at `level`.
    static void write(Level level, const QString& text);
    /// Writes one ordinary line of the component whose category is `category`.
    static void line(const QLoggingCategory& category, const QString& text);
    /// Writes "component >>> text" for `category`.
    static void line(const QLoggingCategory& category, const QString& component, const QString& text);
    /// Writes "component >>> text" for `category` as a warning.
    static void warning(const QLoggingCategory& category, const QString& component, const QString& text);
    /// Writes one line at `level` for `category`, unless the category has that level switched off.
    static void write(const QLoggingCategory& category, Level level, const QString& text);
    /// Stops writing to standard error at all (the command-line tool keeps its output clean).
    static void setEchoToStandardError(bool echo);
    /// Sends Qt's own messages (qDebug, qWarning, …) into this log instead of straight to the terminal.
    static void captureQtMessages();
};

} // namespace tivra::core

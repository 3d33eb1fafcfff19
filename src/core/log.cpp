/*
 * Turns log calls and Qt's own messages into lines of one file, with a copy on standard error
 * where wanted. The overloads add the component prefix and end in the `write` that takes only a
 * level and text; those with a category ask it first and drop the line when that level is off.
 * That `write` holds `logMutex` throughout, so lines from different threads do not mix and
 * rotation never runs twice at once. The file is opened anew for each line.
 */
#include "core/log.h"

#include "core/profile.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace tivra::core {

namespace {
QMutex logMutex;
bool echo = true;
// Set while this thread writes a line, so a Qt message raised by the writing itself is not
// fed back into the log (the mutex is not recursive).
thread_local bool writing = false;

bool everythingToTerminal() {
    return qEnvironmentVariableIntValue(Log::terminalVariable) == 1;
}

const char* levelTag(Log::Level level) {
    switch (level) {
    case Log::Level::Warning:
        return "[warning] ";
    case Log::Level::Error:
        return "[error] ";
    case Log::Level::Info:
        break;
    }
    return "";
}

// Opens the log for appending; a file past the limit is first moved aside to "<name>.1".
bool openForAppend(QFile& file) {
    // The log may quote ids and errors: it is the owner's alone, like every file of the profile.
    Profile::createPrivateFile(file.fileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // Checked before the new line is added, so a file just under 4194304 bytes still takes one
    // more line and is moved at the next.
    if (file.size() < Log::rotationBytes)
        return true;
    file.close();
    const QString older = file.fileName() + QStringLiteral(".1");
    // QFile::rename does not replace an existing file, so the older log has to go first.
    QFile::remove(older);
    QFile::rename(file.fileName(), older);
    Profile::createPrivateFile(file.fileName());
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void handleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Taking `logMutex` again on this thread would deadlock, so the message goes straight to
    // standard error.
    if (writing) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
        return;
    }
    // Debug and info messages both stay at Info, so by default they reach only the file.
    Log::Level level = Log::Level::Info;
    if (type == QtWarningMsg)
        level = Log::Level::Warning;
    else if (type == QtCriticalMsg || type == QtFatalMsg)
        level = Log::Level::Error;
    const QString category = context.category ? QString::fromUtf8(context.category) : QString();
    const QString component =
        category.isEmpty() || category == QLatin1String("default") ? QStringLiteral("Qt") : category;
    Log::write(level, component + QStringLiteral(" >>> ") + message);
}
} // namespace

void Log::line(const QString& text) {
    write(Level::Info, text);
}

void Log::line(const QString& component, const QString& text) {
    write(Level::Info, component + QStringLiteral(" >>> ") + text);
}

void Log::warning(const QString& component, const QString& text) {
    write(Level::Warning, component + QStringLiteral(" >>> ") + text);
}

void Log::write(Level level, const QString& text) {
    QMutexLocker lock(&logMutex);
    writing = true;
    const QByteArray bytes = levelTag(level) + text.toUtf8();
    // Turning `echo` off wins over the environment variable. The terminal comes before the file,
    // so a warning still shows when the log cannot be opened.
    if (echo && (level != Level::Info || everythingToTerminal())) {
        std::fprintf(stderr, "%s\n", bytes.constData());
        std::fflush(stderr);
    }
    // Only the file's copy carries the UTC time.
    QFile file(Profile::dataFile(fileName));
    if (openForAppend(file))
        file.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + ' ' + bytes + '\n');
    writing = false;
}

void Log::line(const QLoggingCategory& category, const QString& text) {
    write(category, Level::Info, text);
}

void Log::line(const QLoggingCategory& category, const QString& component, const QString& text) {
    write(category, Level::Info, component + QStringLiteral(" >>> ") + text);
}

void Log::warning(const QLoggingCategory& category, const QString& component, const QString& text) {
    write(category, Level::Warning, component + QStringLiteral(" >>> ") + text);
}

void Log::write(const QLoggingCategory& category, Level level, const QString& text) {
    const bool on = level == Level::Info      ? category.isInfoEnabled()
                    : level == Level::Warning ? category.isWarningEnabled()
                                              : category.isCriticalEnabled();
    if (on)
        write(level, text);
}

// Takes the mutex because `write` reads `echo` under it.
void Log::setEchoToStandardError(bool on) {
    QMutexLocker lock(&logMutex);
    echo = on;
}

void Log::captureQtMessages() {
    qInstallMessageHandler(handleQtMessage);
}

} // namespace tivra::core

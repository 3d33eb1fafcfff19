/*
 * Ends the application, with or without starting a successor first, and lets a process find out
 * whether it is such a successor. Both endings first look for a replacement handler and otherwise
 * finish by leaving the event loops. The two sides of a relaunch meet in one environment variable:
 * the ending instance sets it for the new one, which reads and clears it.
 */
#include "app/relaunch.h"

#include "app/logcategories.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace tivra::app {

namespace {
// A handler starts out empty, which tests as false and selects the real operation.
std::function<void()>& relaunchHandler() {
    static std::function<void()> handler;
    return handler;
}
std::function<void()>& terminateHandler() {
    static std::function<void()> handler;
    return handler;
}
QString& relaunchProgram() {
    static QString program;
    return program;
}

/// Leaves every event loop. Unlike quit(), exit() does not first ask the windows to close, which
/// a busy dialog refuses; the window's own end of the process (saving what is typed) still runs.
void endEventLoops() {
    QCoreApplication::exit(0);
}
} // namespace

void relaunchApplication() {
    if (relaunchHandler()) {
        relaunchHandler()();
        return;
    }
    QProcess process;
    process.setProgram(relaunchProgram().isEmpty() ? QCoreApplication::applicationFilePath()
                                                   : relaunchProgram());
    // The first argument is the program's own path, which setProgram already supplies: `app --x`
    // passes on just `--x`.
    process.setArguments(QCoreApplication::arguments().mid(1));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(relaunchVariable),
                       QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    if (!process.startDetached())
        core::Log::warning(lcApp(), QStringLiteral("Relaunch"),
                           QStringLiteral("the new instance could not be started: ") + process.errorString());
    endEventLoops();
}

void terminateApplication() {
    if (terminateHandler()) {
        terminateHandler()();
        return;
    }
    endEventLoops();
}

bool wasRelaunched() {
    static const bool relaunched = [] {
        // Read before it is removed; the static keeps the answer for later calls, when the
        // variable is gone.
        const bool marked = qEnvironmentVariableIsSet(relaunchVariable);
        qunsetenv(relaunchVariable);
        return marked;
    }();
    return relaunched;
}

void setApplicationExitHandlers(std::function<void()> relaunch, std::function<void()> terminate) {
    relaunchHandler() = std::move(relaunch);
    terminateHandler() = std::move(terminate);
}

void setRelaunchProgram(const QString& program) {
    relaunchProgram() = program;
}

} // namespace tivra::app

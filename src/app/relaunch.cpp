#include "app/relaunch.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QProcess>

namespace tivra::app {

namespace {
std::function<void()>& relaunchHandler() {
    static std::function<void()> handler;
    return handler;
}
std::function<void()>& terminateHandler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void relaunchApplication() {
    if (relaunchHandler()) {
        relaunchHandler()();
        return;
    }
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
        core::Log::warning(QStringLiteral("Relaunch"),
                           QStringLiteral("the new instance could not be started"));
    QCoreApplication::quit();
}

void terminateApplication() {
    if (terminateHandler()) {
        terminateHandler()();
        return;
    }
    QCoreApplication::quit();
}

void setApplicationExitHandlers(std::function<void()> relaunch, std::function<void()> terminate) {
    relaunchHandler() = std::move(relaunch);
    terminateHandler() = std::move(terminate);
}

} // namespace tivra::app

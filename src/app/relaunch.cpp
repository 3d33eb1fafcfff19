#include "app/relaunch.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QProcess>

namespace tivra::app {

void relaunchApplication() {
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
        core::Log::warning(QStringLiteral("Relaunch"),
                           QStringLiteral("the new instance could not be started"));
    QCoreApplication::quit();
}

} // namespace tivra::app

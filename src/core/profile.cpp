#include "core/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace tivra::core {

namespace {
QString customDirectory() {
    return QString::fromLocal8Bit(qgetenv(Profile::environmentVariable));
}
} // namespace

void Profile::applyApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Tivra Note"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tivra"));
}

bool Profile::isCustom() {
    return !customDirectory().isEmpty();
}

QString Profile::dataDirectory() {
    QString dir = customDirectory();
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    dir = QDir(dir).absolutePath();
    QDir().mkpath(dir);
    return dir;
}

QString Profile::dataFile(const QString& name) {
    return QDir(dataDirectory()).filePath(name);
}

QString Profile::settingsFile() {
    return isCustom() ? dataFile(QStringLiteral("settings.ini")) : QString();
}

} // namespace tivra::core

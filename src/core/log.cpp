#include "core/log.h"

#include "core/profile.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace tivra::core {

namespace {
QMutex logMutex;
bool echo = true;
} // namespace

void Log::line(const QString& text) {
    QMutexLocker lock(&logMutex);
    const QByteArray bytes = text.toUtf8();
    if (echo) {
        std::fprintf(stderr, "%s\n", bytes.constData());
        std::fflush(stderr);
    }
    QFile file(Profile::dataFile(QStringLiteral("tivra-note.log")));
    Profile::createPrivateFile(file.fileName());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + ' ' + bytes + '\n');
    }
}

void Log::line(const QString& component, const QString& text) {
    line(component + QStringLiteral(" >>> ") + text);
}

void Log::setEchoToStandardError(bool on) {
    QMutexLocker lock(&logMutex);
    echo = on;
}

} // namespace tivra::core

#include "core/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tivra::core {

namespace {
QString customDirectory() {
    return QString::fromLocal8Bit(qgetenv(Profile::environmentVariable));
}

/// Creates `dir` (0700) when missing; once per process and directory, takes the group's and
/// others' access away from it and from the files directly in it (profiles made before).
void makePrivate(const QString& dir) {
    static QMutex mutex;
    static QSet<QString> done;
    QMutexLocker lock(&mutex);
    if (done.contains(dir))
        return;
    done.insert(dir);
    const QFileInfo info(dir);
    if (!info.exists()) {
        QDir().mkpath(info.absolutePath());
        ::mkdir(QFile::encodeName(dir).constData(), 0700);
    }
    const QByteArray path = QFile::encodeName(dir);
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return;
    if ((status.st_mode & 077) != 0)
        ::chmod(path.constData(), status.st_mode & 0700);
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        const QByteArray name = QFile::encodeName(file.absoluteFilePath());
        if (::lstat(name.constData(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) != 0 &&
            status.st_uid == ::geteuid())
            ::chmod(name.constData(), status.st_mode & 0700);
    }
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
    makePrivate(dir);
    return dir;
}

bool Profile::createPrivateFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}

QString Profile::dataFile(const QString& name) {
    return QDir(dataDirectory()).filePath(name);
}

QString Profile::settingsFile() {
    return isCustom() ? dataFile(QStringLiteral("settings.ini")) : QString();
}

} // namespace tivra::core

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

/// True for the names of the files this program keeps in a profile directory (with their -wal,
/// -shm, rotated and kept-aside forms).
bool isProfileFile(const QString& name) {
    static const char* const prefixes[] = {
        "tivra_notes_cd.sqlite",  "Tivra_Notes_mac.sqlite", "cloud_pending.sqlite",
        "cloud_documents.sqlite", "tivra-note.log",         "tivra-note.lock",
        "settings.ini",           "Tivra Note.conf",        "cloud.json"};
    for (const char* prefix : prefixes) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

/// Creates `dir` (0700) when missing; once per process and directory, takes the group's and
/// others' access away from it and from the program's files in it (profiles made before). A
/// shared directory (sticky, like /tmp) is left as it is, and other files in it are not touched.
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
    if ((status.st_mode & S_ISVTX) != 0)
        return;
    if ((status.st_mode & 077) != 0)
        ::chmod(path.constData(), status.st_mode & 0700);
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        if (!isProfileFile(file.fileName()))
            continue;
        const QByteArray name = QFile::encodeName(file.absoluteFilePath());
        if (::lstat(name.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
            (status.st_mode & 077) != 0 && status.st_uid == ::geteuid())
            ::chmod(name.constData(), status.st_mode & 0700);
    }
}
/// Makes `dir` private when it is the organisation's own folder; never a folder of the platform's
/// (a process that has not set the organisation's name would otherwise reach ~/.local/share).
void makeOrganisationFolderPrivate(const QString& dir) {
    const QString organisation = QCoreApplication::organizationName();
    if (!organisation.isEmpty() && QFileInfo(dir).fileName() == organisation)
        makePrivate(dir);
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
    if (isCustom()) {
        const QString dir = QDir(customDirectory()).absolutePath();
        makePrivate(dir);
        return dir;
    }
    // The standard location ends in the organisation's folder and the application's: both are
    // ours (the folders above them, such as ~/.local/share, are not).
    const QString dir =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absolutePath();
    makeOrganisationFolderPrivate(QFileInfo(dir).absolutePath());
    makePrivate(dir);
    return dir;
}

void Profile::makeSettingsPrivate(const QString& path) {
    makeOrganisationFolderPrivate(QFileInfo(path).absolutePath());
    createPrivateFile(path);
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

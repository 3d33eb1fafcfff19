/*
 * Picks the PAM service by looking for its file, and reads the process owner's name from the user
 * database. Nothing is kept between calls, so a service file installed later is found by the next
 * choose().
 */
#include "ui/lock/pamservice.h"

#include "core/log.h"
#include "ui/lock/logcategories.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tivra::ui::lock {

namespace {
// isFile() follows links: a linked service file counts, a directory of that name does not.
bool exists(const QStringList& directories, const QString& service) {
    for (const QString& directory : directories) {
        if (QFileInfo(QDir(directory).filePath(service)).isFile())
            return true;
    }
    return false;
}
} // namespace

QStringList PamService::systemDirectories() {
    return {QStringLiteral("/etc/pam.d"), QStringLiteral("/usr/lib/pam.d")};
}

QString PamService::choose(const QStringList& directories) {
    if (exists(directories, ownService))
        return ownService;
    if (exists(directories, fallbackService)) {
        core::Log::line(lcLock(), QStringLiteral("FaceAuthenticator"),
                        QStringLiteral("PAM service \"%1\" is not installed; using \"%2\"")
                            .arg(ownService, fallbackService));
        return fallbackService;
    }
    core::Log::line(lcLock(), QStringLiteral("FaceAuthenticator"),
                    QStringLiteral("neither PAM service \"%1\" nor \"%2\" is installed")
                        .arg(ownService, fallbackService));
    return QString();
}

QString PamService::currentUser() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when it has no limit to suggest. The buffer holds the strings `entry`
    // points to, so the name is converted before it goes.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives status 0 with `found` null, so both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}

} // namespace tivra::ui::lock

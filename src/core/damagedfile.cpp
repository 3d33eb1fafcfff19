/*
 * Moves a damaged file to a free dated name, then its companions, which frees the path for a new
 * store. If the main file cannot be moved, the call fails with the companions untouched; once it
 * has moved, the call succeeds.
 */
#include "core/damagedfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tivra::core {

namespace {

const char* const companions[] = {"-wal", "-shm"};

Result<QString> failure(const QString& description) {
    return Result<QString>::failure(Error::component(QStringLiteral("DamagedFile"), description));
}

/// Renames without ever replacing `to`. False with errno EEXIST when `to` exists.
bool renameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These errors can mean that the flag or call is unsupported; any other, EEXIST included,
    // stays in errno for the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing name as well.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    return ::unlink(source.constData()) == 0;
}

// A leftover companion alone also makes a name taken, since the companion moved later would
// collide with it.
bool anyExists(const QString& base) {
    if (QFileInfo::exists(base))
        return true;
    for (const char* suffix : companions) {
        if (QFileInfo::exists(base + QLatin1String(suffix)))
            return true;
    }
    return false;
}

} // namespace

Result<QString> DamagedFile::keepAside(const QString& path, const QDateTime& when) {
    const QString stem =
        path + QStringLiteral(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt < 1000; ++attempt) {
        // Of two files kept in the same second, the first gets the bare stem and the second ends
        // in "-2".
        const QString target = attempt == 1 ? stem : stem + QStringLiteral("-%1").arg(attempt);
        if (anyExists(target))
            continue;
        if (!renameNoReplace(path, target)) {
            // The name was taken after the check above, so the next number is tried.
            if (errno == EEXIST)
                continue;
            return failure(QStringLiteral("cannot rename %1 to %2: %3")
                               .arg(path, target, QString::fromLocal8Bit(std::strerror(errno))));
        }
        // The suffix follows the whole new name, so the kept set still matches by name.
        for (const char* suffix : companions) {
            const QString companion = path + QLatin1String(suffix);
            if (QFileInfo::exists(companion) && !renameNoReplace(companion, target + QLatin1String(suffix)))
                QFile::remove(companion); // a stale companion must not attach itself to the new store
        }
        return Result<QString>::success(target);
    }
    return failure(QStringLiteral("no free name to keep %1 aside").arg(path));
}

} // namespace tivra::core

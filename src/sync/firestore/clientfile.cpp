/*
 * Opens an SQLite file and applies its schema, replacing the file once if it turns out to be
 * damaged. The first attempt may move a damaged file aside and reports that through `kept`; only
 * then is a second attempt made.
 */
#include "sync/firestore/clientfile.h"

#include "core/damagedfile.h"
#include "core/log.h"
#include "sync/firestore/logcategories.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace tivra::sync::firestore {

namespace {

bool isDamage(int rc) {
    // Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267
    // & 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

/// One attempt. A damaged file is kept aside before its connection closes (closing would remove
/// its -wal and -shm) when `kept` is given; `kept` then names where it went.
core::Result<sqlite3*> tryOpen(const QString& path, const char* schema, const QString& component,
                               QString* kept) {
    // SQLite would create the file with wider permissions, so it is made here first with mode
    // 0600. O_EXCL leaves alone a file another process created in between. A failure is ignored
    // because the open below reports it.
    if (path != QLatin1String(":memory:") && !QFileInfo::exists(path)) {
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        // Another process of this profile (the app, the command-line tool) may be writing.
        sqlite3_busy_timeout(db, 5000);
        // SQLite reads the file lazily, so damage usually shows here and not in the open call.
        if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK)
            return core::Result<sqlite3*>::success(db);
        rc = sqlite3_extended_errcode(db);
    }
    // Composed before the file is moved and the connection closed, since the message text belongs
    // to the connection.
    const QString problem =
        QStringLiteral("cannot open %1: %2")
            .arg(path, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
    if (kept && isDamage(rc)) {
        const core::Result<QString> moved = core::DamagedFile::keepAside(path);
        if (!moved.isSuccess()) {
            core::Log::line(lcFirestore(), component,
                            QStringLiteral("Damaged file %1 could not be kept aside: %2")
                                .arg(path, moved.error().localizedDescription()));
        } else {
            *kept = moved.value();
            core::Log::line(lcFirestore(), component,
                            QStringLiteral("Damaged file %1 kept as %2 (%3); starting a new one")
                                .arg(path, *kept, problem));
        }
    }
    // A failed open can still leave a handle that must be closed; closing null does nothing.
    sqlite3_close(db);
    return core::Result<sqlite3*>::failure(core::Error::component(component, problem));
}

} // namespace

core::Result<sqlite3*> ClientFile::open(const QString& path, const char* schema, const QString& component) {
    QString kept;
    core::Result<sqlite3*> opened = tryOpen(path, schema, component, &kept);
    // An empty `kept` means the file is still in place, so a retry would only meet the same
    // problem. The retry passes null and therefore cannot move a second file.
    if (opened.isSuccess() || kept.isEmpty())
        return opened;
    return tryOpen(path, schema, component, nullptr);
}

} // namespace tivra::sync::firestore

#include "sync/firestore/clientfile.h"

#include "core/damagedfile.h"
#include "core/log.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace tivra::sync::firestore {

namespace {

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

/// One attempt; the SQLite result code of the failure, SQLITE_OK on success. A damaged file is
/// kept aside before its connection closes (closing would remove its -wal and -shm); `kept` then
/// names where it went.
int tryOpen(const QString& path, const char* schema, const QString& component, sqlite3** db, QString* problem,
            QString* kept) {
    if (path != QLatin1String(":memory:") && !QFileInfo::exists(path)) {
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    int rc =
        sqlite3_open_v2(path.toUtf8().constData(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        // Another process of this profile (the app, the command-line tool) may be writing.
        sqlite3_busy_timeout(*db, 5000);
        if (sqlite3_exec(*db, schema, nullptr, nullptr, nullptr) == SQLITE_OK)
            return SQLITE_OK;
        rc = sqlite3_extended_errcode(*db);
    }
    *problem =
        QStringLiteral("cannot open %1: %2")
            .arg(path, *db ? QString::fromUtf8(sqlite3_errmsg(*db)) : QString::fromUtf8(sqlite3_errstr(rc)));
    if (kept && isDamage(rc)) {
        QString moveError;
        *kept = core::DamagedFile::keepAside(path, &moveError);
        if (kept->isEmpty())
            core::Log::line(
                component,
                QStringLiteral("Damaged file %1 could not be kept aside: %2").arg(path, moveError));
        else
            core::Log::line(component, QStringLiteral("Damaged file %1 kept as %2 (%3); starting a new one")
                                           .arg(path, *kept, *problem));
    }
    sqlite3_close(*db);
    *db = nullptr;
    return rc;
}

} // namespace

sqlite3* ClientFile::open(const QString& path, const char* schema, const QString& component,
                          QString* problem) {
    sqlite3* db = nullptr;
    QString kept;
    if (tryOpen(path, schema, component, &db, problem, &kept) == SQLITE_OK)
        return db;
    if (kept.isEmpty())
        return nullptr;
    return tryOpen(path, schema, component, &db, problem, nullptr) == SQLITE_OK ? db : nullptr;
}

} // namespace tivra::sync::firestore

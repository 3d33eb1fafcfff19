#pragma once

#include "data/lsmanager.h"

#include <QString>
#include <QtTest>

#include <sqlite3.h>

/// Writes SQL through a connection of its own to the local store file, as another process would.
inline void execElsewhere(const QString& sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(tivra::data::LSManager::storePath().toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    const QByteArray failure = message ? QByteArray(message) : QByteArray();
    sqlite3_free(message);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, failure.constData());
}

#pragma once

#include <QList>
#include <QString>

#include <sqlite3.h>

/// The leaf pages of the note table in the second half of its rows, every other one: far from
/// the pages an opening reads (the schema, each table's and index's first pages), so that only a
/// check of the whole file finds them damaged.
inline QList<qint64> noteLeavesToDamage(sqlite3* db) {
    QList<qint64> leaves;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT pageno FROM dbstat WHERE name = 'NoteListCD' AND pagetype = 'leaf' ORDER BY path", -1,
        &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        leaves << sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    QList<qint64> damaged;
    for (qsizetype i = leaves.size() / 2; i < leaves.size(); i += 2)
        damaged << leaves.at(i);
    return damaged;
}

/// Adds `count` notes of 3,000 characters to Quick Notes in one transaction: enough rows for the
/// note table to span many leaf pages. True on success.
inline bool addLargeNotes(sqlite3* db, int count) {
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < count; ++i) {
        const QByteArray sql =
            QStringLiteral("INSERT INTO NoteListCD (content, createdAt, folderId, id, title) "
                           "VALUES ('<div>%1</div>', '2024-05-02 10:00:00 +0000', "
                           "'quick_notes', 'note-%2', 'Note %2')")
                .arg(QString(3000, QLatin1Char('a' + i % 26)))
                .arg(i)
                .toUtf8();
        ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    return ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

#pragma once

#include <QList>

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

#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace tivra::data {

/// One prepared SQLite statement, finalized when it goes out of scope.
class Statement final {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// True when the statement compiled.
    bool isValid() const { return m_stmt != nullptr; }
    /// Binds a text (a null QString binds SQL NULL) to the 1-based parameter `index`.
    Statement& bind(int index, const QString& text);
    /// Runs one step; true while a row is available. `failed()` tells a finished run from an error.
    bool next();
    /// Runs the statement to its end; false on error.
    bool run();
    /// True once a step reported an error (or the statement did not compile).
    bool failed() const { return m_failed; }
    /// A text column of the current row (null QString for SQL NULL).
    QString text(int column) const;
    /// An integer column of the current row.
    qint64 integer(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
};

} // namespace tivra::data

#pragma once

#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace tivra::core {

/// One prepared SQLite statement, finalized when it goes out of scope. A statement that did not
/// compile binds nothing, runs no step and reports `failed()`.
class Statement final {
public:
    Statement(sqlite3* db, const QString& sql);
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// True when the statement compiled.
    bool isValid() const { return m_stmt != nullptr; }
    /// Binds a text (a null QString binds SQL NULL) to the 1-based parameter `index`.
    Statement& bind(int index, const QString& text);
    /// Binds a text, the empty text for a null QString.
    Statement& bindText(int index, const QString& text);
    /// Binds an integer.
    Statement& bind(int index, qint64 value);
    /// Binds the bytes as a blob.
    Statement& bindBlob(int index, QByteArrayView bytes);
    /// Rewinds the statement and clears its bindings, for another run.
    void reset();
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
    /// A text column of the current row as its UTF-8 bytes, valid until the next step; a null view
    /// for SQL NULL.
    QByteArrayView utf8(int column) const;
    /// A blob column of the current row, valid until the next step.
    QByteArrayView blob(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
};

} // namespace tivra::core

/*
 * Carries one SQLite statement from compiling through binding and stepping to reading columns. A
 * compile, bind or step error sets a flag that no method clears, so callers can chain binds and
 * check once at the end.
 */
#include "data/statement.h"

#include <sqlite3.h>

namespace tivra::data {

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db) {
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_failed = true;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, const QString& text) {
    if (!m_stmt)
        return *this;
    int rc;
    if (text.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `utf8` is gone
        // before the first step.
        rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        m_failed = true;
    return *this;
}

bool Statement::next() {
    if (!m_stmt || m_failed)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_failed = true;
    return false;
}

bool Statement::run() {
    while (next()) {
    }
    // Tells a finished run from a failed one, as `next()` returns false for both.
    return !m_failed;
}

QString Statement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!bytes)
        return QString();
    // The length is asked for after the text, so it counts the UTF-8 bytes.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
}

qint64 Statement::integer(int column) const {
    // SQL NULL reads as 0 here.
    return sqlite3_column_int64(m_stmt, column);
}

} // namespace tivra::data

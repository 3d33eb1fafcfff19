/*
 * Takes one SQLite statement from compiling through binding and stepping to reading its columns. A
 * single error flag links the calls: a failed compile, bind or step sets it, and `next` then
 * refuses to step until `reset`, so a caller can chain binds and check once at the end. The column
 * readers need a current row, that is, a `next` that returned true.
 */
#include "core/statement.h"

#include <sqlite3.h>

namespace tivra::core {

// The temporary UTF-8 bytes live until the delegated constructor returns; SQLite keeps its own
// copy of the SQL.
Statement::Statement(sqlite3* db, const QString& sql) : Statement(db, sql.toUtf8().constData()) {}

Statement::Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_failed = true;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, const QString& text) {
    if (!text.isNull())
        return bindText(index, text);
    if (m_stmt && sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        m_failed = true;
    return *this;
}

Statement& Statement::bindText(int index, const QString& text) {
    if (!m_stmt)
        return *this;
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, as `utf8` is gone when this
    // method returns.
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_failed = true;
    return *this;
}

Statement& Statement::bind(int index, qint64 value) {
    if (m_stmt && sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_failed = true;
    return *this;
}

Statement& Statement::bindBlob(int index, QByteArrayView bytes) {
    if (m_stmt &&
        sqlite3_bind_blob(m_stmt, index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_failed = true;
    return *this;
}

void Statement::reset() {
    // A statement that did not compile stays failed; only bind and step errors are cleared below.
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_failed = false;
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
    return !m_failed;
}

QString Statement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!bytes)
        return QString();
    // The length is asked for after the text, because sqlite3_column_text may convert the value
    // and the count must be that of the UTF-8 form.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
}

QByteArrayView Statement::utf8(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return bytes ? QByteArrayView(bytes, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

qint64 Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QByteArrayView Statement::blob(int column) const {
    const void* bytes = sqlite3_column_blob(m_stmt, column);
    return QByteArrayView(static_cast<const char*>(bytes), bytes ? sqlite3_column_bytes(m_stmt, column) : 0);
}

} // namespace tivra::core

#include "sync/firestore/pendingwritestore.h"

#include "core/log.h"
#include "sync/firestore/clientfile.h"

#include <sqlite3.h>

namespace tivra::sync::firestore {

namespace {

const char* const schema =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS pending_writes ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " database TEXT NOT NULL,"
    " path TEXT NOT NULL,"
    " write BLOB NOT NULL,"
    " attempted INTEGER NOT NULL DEFAULT 0);";

// Columns added since the first version of the file: the writer whose process sends the row (see
// WriterLease) and the user who made it; both empty in rows made before.
const char* const addedColumns[][2] = {
    {"owner", "ALTER TABLE pending_writes ADD COLUMN owner TEXT NOT NULL DEFAULT ''"},
    {"user_id", "ALTER TABLE pending_writes ADD COLUMN user_id TEXT NOT NULL DEFAULT ''"},
};

/// A prepared statement finalized at the end of its scope.
struct Prepared {
    Prepared(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
    ~Prepared() { sqlite3_finalize(statement); }
    sqlite3_stmt* statement = nullptr;
};

void bindText(sqlite3_stmt* statement, int index, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

} // namespace

PendingWriteStore::~PendingWriteStore() {
    sqlite3_close(m_db);
}

void PendingWriteStore::close() {
    sqlite3_close(m_db);
    m_db = nullptr;
}

QString PendingWriteStore::lastError() const {
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool PendingWriteStore::addMissingColumns() {
    for (const auto& column : addedColumns) {
        Prepared exists(m_db, "SELECT 1 FROM pragma_table_info('pending_writes') WHERE name = ?1");
        sqlite3_bind_text(exists.statement, 1, column[0], -1, SQLITE_STATIC);
        if (sqlite3_step(exists.statement) == SQLITE_ROW)
            continue;
        // Another process may have added it meanwhile.
        if (sqlite3_exec(m_db, column[1], nullptr, nullptr, nullptr) != SQLITE_OK && !QString::fromUtf8(sqlite3_errmsg(m_db)).contains(QStringLiteral("duplicate column")))
            return false;
    }
    return true;
}

QString PendingWriteStore::open(const QString& path, const QString& database, const QString& owner) {
    m_database = database;
    m_owner = owner;
    QString problem;
    m_db = ClientFile::open(path, schema, QStringLiteral("Firestore"), &problem);
    if (m_db && addMissingColumns())
        return {};
    if (m_db)
        problem = QStringLiteral("cannot open %1: %2").arg(path, lastError());
    sqlite3_close(m_db);
    m_db = nullptr;
    return problem;
}

QStringList PendingWriteStore::otherOwners() {
    QStringList owners;
    if (!m_db)
        return owners;
    Prepared query(m_db, "SELECT DISTINCT owner FROM pending_writes WHERE database = ?1 AND owner != ?2");
    bindText(query.statement, 1, m_database);
    bindText(query.statement, 2, m_owner);
    while (sqlite3_step(query.statement) == SQLITE_ROW)
        owners << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.statement, 0)));
    return owners;
}

QList<PendingWrite> PendingWriteStore::adopt(const QString& formerOwner, const QString& userId) {
    QList<PendingWrite> writes;
    if (!m_db)
        return writes;
    // In one transaction, so that of two processes adopting at once only one gets the rows.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        core::Log::line(QStringLiteral("Firestore"), QStringLiteral("Cannot take over pending writes: %1").arg(lastError()));
        return writes;
    }
    QList<qint64> unreadable;
    {
        Prepared query(m_db, "SELECT id, path, write, attempted, user_id FROM pending_writes"
                             " WHERE database = ?1 AND owner = ?2 AND (?3 = '' OR user_id = '' OR user_id = ?3) ORDER BY id");
        bindText(query.statement, 1, m_database);
        bindText(query.statement, 2, formerOwner);
        bindText(query.statement, 3, userId);
        while (sqlite3_step(query.statement) == SQLITE_ROW) {
            PendingWrite write;
            write.id = sqlite3_column_int64(query.statement, 0);
            write.path = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.statement, 1)));
            const void* bytes = sqlite3_column_blob(query.statement, 2);
            const int size = sqlite3_column_bytes(query.statement, 2);
            write.attempted = sqlite3_column_int(query.statement, 3) != 0;
            write.userId = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.statement, 4)));
            if (!write.write.ParseFromArray(bytes, size)) {
                core::Log::line(QStringLiteral("Firestore"),
                                QStringLiteral("Pending write %1 to %2 is unreadable and is dropped").arg(write.id).arg(write.path));
                unreadable << write.id;
                continue;
            }
            writes << write;
        }
        Prepared claim(m_db, "UPDATE pending_writes SET owner = ?4 WHERE database = ?1 AND owner = ?2"
                             " AND (?3 = '' OR user_id = '' OR user_id = ?3)");
        bindText(claim.statement, 1, m_database);
        bindText(claim.statement, 2, formerOwner);
        bindText(claim.statement, 3, userId);
        bindText(claim.statement, 4, m_owner);
        sqlite3_step(claim.statement);
    }
    for (qint64 id : std::as_const(unreadable))
        remove(id);
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        core::Log::line(QStringLiteral("Firestore"), QStringLiteral("Cannot take over pending writes: %1").arg(lastError()));
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        writes.clear();
    }
    return writes;
}

QString PendingWriteStore::append(PendingWrite& write) {
    if (!m_db)
        return QStringLiteral("the pending writes file is not open");
    const std::string bytes = write.write.SerializeAsString();
    Prepared insert(m_db, "INSERT INTO pending_writes (database, path, write, attempted, owner, user_id) VALUES (?1, ?2, ?3, 0, ?4, ?5)");
    bindText(insert.statement, 1, m_database);
    bindText(insert.statement, 2, write.path);
    sqlite3_bind_blob(insert.statement, 3, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    bindText(insert.statement, 4, m_owner);
    bindText(insert.statement, 5, write.userId);
    if (sqlite3_step(insert.statement) != SQLITE_DONE)
        return lastError();
    write.id = sqlite3_last_insert_rowid(m_db);
    return {};
}

void PendingWriteStore::markAttempted(qint64 id) {
    if (!m_db)
        return;
    Prepared update(m_db, "UPDATE pending_writes SET attempted = 1 WHERE id = ?1");
    sqlite3_bind_int64(update.statement, 1, id);
    sqlite3_step(update.statement);
}

void PendingWriteStore::release(qint64 id) {
    if (!m_db)
        return;
    Prepared update(m_db, "UPDATE pending_writes SET owner = '' WHERE id = ?1");
    sqlite3_bind_int64(update.statement, 1, id);
    sqlite3_step(update.statement);
}

void PendingWriteStore::remove(qint64 id) {
    if (!m_db)
        return;
    Prepared erase(m_db, "DELETE FROM pending_writes WHERE id = ?1");
    sqlite3_bind_int64(erase.statement, 1, id);
    if (sqlite3_step(erase.statement) != SQLITE_DONE)
        core::Log::line(QStringLiteral("Firestore"), QStringLiteral("Cannot forget pending write %1: %2").arg(id).arg(lastError()));
}

} // namespace tivra::sync::firestore

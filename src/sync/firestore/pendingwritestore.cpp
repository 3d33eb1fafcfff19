/*
 * Keeps queued writes as rows of an SQLite table, each tagged with its database, owner and user.
 * open() has to succeed first: without a handle, append() reports a failure, the list calls return
 * empty lists and the other row calls do nothing. append() gives a write the row id that
 * markAttempted(), release() and remove() later take. otherOwners() names the writers whose rows
 * adopt() can move to this one, turning the stored bytes back into writes.
 */
#include "sync/firestore/pendingwritestore.h"

#include "core/log.h"
#include "core/statement.h"
#include "sync/firestore/clientfile.h"
#include "sync/firestore/logcategories.h"

#include <sqlite3.h>

namespace tivra::sync::firestore {

namespace {

using core::Statement;

// With WAL, synchronous=FULL syncs the log at each commit, so a stored write survives a power
// loss. AUTOINCREMENT never hands out the id of a deleted row again, so an old id cannot hit a
// newer write, and ordering by id gives the order of insertion. The owner and user_id columns are
// missing here because addMissingColumns() adds them, to a new file as well.
const char* const schema = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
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

const QString component = QStringLiteral("Firestore");

core::Result<void> failure(const QString& description) {
    return core::Result<void>::failure(core::Error::component(component, description));
}

} // namespace

// SQLite accepts a null handle here, so this also works after close() or a failed open().
PendingWriteStore::~PendingWriteStore() {
    sqlite3_close(m_db);
}

// The null handle makes isOpen() false and later row calls return early, and keeps the destructor
// from closing twice.
void PendingWriteStore::close() {
    sqlite3_close(m_db);
    m_db = nullptr;
}

// SQLite keeps only the latest error of a connection, so read it before making another call on
// m_db.
QString PendingWriteStore::lastError() const {
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

// Runs at each open and alters the table only for columns it lacks, so repeating it changes
// nothing.
bool PendingWriteStore::addMissingColumns() {
    for (const auto& column : addedColumns) {
        Statement exists(m_db, "SELECT 1 FROM pragma_table_info('pending_writes') WHERE name = ?1");
        exists.bindText(1, QString::fromUtf8(column[0]));
        if (exists.next())
            continue;
        // Another process may have added it meanwhile.
        if (sqlite3_exec(m_db, column[1], nullptr, nullptr, nullptr) != SQLITE_OK &&
            !QString::fromUtf8(sqlite3_errmsg(m_db)).contains(QStringLiteral("duplicate column")))
            return false;
    }
    return true;
}

core::Result<void> PendingWriteStore::open(const QString& path, const QString& database,
                                           const QString& owner) {
    // otherOwners(), adopt() and append() bind these two values to pick out or label rows.
    m_database = database;
    m_owner = owner;
    const core::Result<sqlite3*> opened = ClientFile::open(path, schema, component);
    if (!opened.isSuccess())
        return core::Result<void>::failure(opened.error());
    m_db = opened.value();
    if (addMissingColumns())
        return core::Result<void>::success();
    // The message is built before the handle is closed, since lastError() reads from it.
    const QString problem = QStringLiteral("cannot open %1: %2").arg(path, lastError());
    sqlite3_close(m_db);
    m_db = nullptr;
    return failure(problem);
}

QStringList PendingWriteStore::otherOwners() {
    QStringList owners;
    if (!m_db)
        return owners;
    // Released rows have an empty owner, so when this writer's own name is not empty they show up
    // here as the owner '' and can be adopted.
    Statement query(m_db, "SELECT DISTINCT owner FROM pending_writes WHERE database = ?1 AND owner != ?2");
    query.bindText(1, m_database).bindText(2, m_owner);
    while (query.next())
        owners << query.text(0);
    return owners;
}

// Reads the matching rows, changes their owner and deletes the unreadable ones, all in one
// transaction. The result is empty when the file is not open, the lock cannot be had or the commit
// fails.
QList<PendingWrite> PendingWriteStore::adopt(const QString& formerOwner, const QString& userId) {
    QList<PendingWrite> writes;
    if (!m_db)
        return writes;
    // In one transaction, so that of two processes adopting at once only one gets the rows.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        core::Log::line(lcFirestore(), QStringLiteral("Firestore"),
                        QStringLiteral("Cannot take over pending writes: %1").arg(lastError()));
        return writes;
    }
    // Only noted while the SELECT is stepping; the rows are deleted once it has finished. The
    // inner scope ends both statements before the deletes and the COMMIT.
    QList<qint64> unreadable;
    {
        // For userId "u1" this picks rows of "u1" and rows with no user; an empty userId picks the
        // rows of all users.
        Statement query(
            m_db,
            "SELECT id, path, write, attempted, user_id FROM pending_writes"
            " WHERE database = ?1 AND owner = ?2 AND (?3 = '' OR user_id = '' OR user_id = ?3) ORDER BY id");
        query.bindText(1, m_database).bindText(2, formerOwner).bindText(3, userId);
        while (query.next()) {
            // The sequence and the completion are not stored, so they keep their defaults here.
            PendingWrite write;
            write.id = query.integer(0);
            write.path = query.text(1);
            // The view does not own its bytes, so they are parsed before the query steps to the
            // next row.
            const QByteArrayView bytes = query.blob(2);
            write.attempted = query.integer(3) != 0;
            write.userId = query.text(4);
            if (!write.write.ParseFromArray(bytes.data(), int(bytes.size()))) {
                core::Log::line(lcFirestore(), QStringLiteral("Firestore"),
                                QStringLiteral("Pending write %1 to %2 is unreadable and is dropped")
                                    .arg(write.id)
                                    .arg(write.path));
                unreadable << write.id;
                continue;
            }
            writes << write;
        }
        // The condition must stay the same as in the SELECT, or rows would be returned without
        // being claimed, or claimed without being returned. Unreadable rows are claimed too and
        // deleted below.
        Statement claim(m_db, "UPDATE pending_writes SET owner = ?4 WHERE database = ?1 AND owner = ?2"
                              " AND (?3 = '' OR user_id = '' OR user_id = ?3)");
        claim.bindText(1, m_database).bindText(2, formerOwner).bindText(3, userId).bindText(4, m_owner);
        claim.run();
    }
    // Still inside the transaction, so a rollback brings these rows back as well.
    for (qint64 id : std::as_const(unreadable))
        remove(id);
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        core::Log::line(lcFirestore(), QStringLiteral("Firestore"),
                        QStringLiteral("Cannot take over pending writes: %1").arg(lastError()));
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // After a rollback the rows still belong to the former owner; returning them would let two
        // writers send the same write.
        writes.clear();
    }
    return writes;
}

// Stores the row as not yet attempted, whatever the passed write says, and sets write.id only when
// the insert succeeds.
core::Result<void> PendingWriteStore::append(PendingWrite& write) {
    if (!m_db)
        return failure(QStringLiteral("the pending writes file is not open"));
    // Kept in a local so that the bytes outlive the binding until the insert has run.
    const std::string bytes = write.write.SerializeAsString();
    Statement insert(m_db, "INSERT INTO pending_writes (database, path, write, attempted, owner, user_id) "
                           "VALUES (?1, ?2, ?3, 0, ?4, ?5)");
    insert.bindText(1, m_database)
        .bindText(2, write.path)
        .bindBlob(3, bytes)
        .bindText(4, m_owner)
        .bindText(5, write.userId);
    if (!insert.run())
        return failure(lastError());
    // The id column is an INTEGER PRIMARY KEY, which in SQLite is the rowid itself.
    write.id = sqlite3_last_insert_rowid(m_db);
    return core::Result<void>::success();
}

// The flag is kept in the file, so whoever adopts the row later still learns that the write may
// have reached the server.
void PendingWriteStore::markAttempted(qint64 id) {
    if (!m_db)
        return;
    Statement(m_db, "UPDATE pending_writes SET attempted = 1 WHERE id = ?1").bind(1, id).run();
}

// Clears the owner only; the row, its user and its attempted flag stay for adopt() to find.
void PendingWriteStore::release(qint64 id) {
    if (!m_db)
        return;
    Statement(m_db, "UPDATE pending_writes SET owner = '' WHERE id = ?1").bind(1, id).run();
}

// Also called by adopt() within its transaction. A failed delete is only logged, and the row then
// stays in the file.
void PendingWriteStore::remove(qint64 id) {
    if (!m_db)
        return;
    Statement erase(m_db, "DELETE FROM pending_writes WHERE id = ?1");
    if (!erase.bind(1, id).run())
        core::Log::line(lcFirestore(), QStringLiteral("Firestore"),
                        QStringLiteral("Cannot forget pending write %1: %2").arg(id).arg(lastError()));
}

} // namespace tivra::sync::firestore

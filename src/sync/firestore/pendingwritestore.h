#pragma once

#include "core/result.h"
#include "sync/firestore/pendingwrite.h"

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace tivra::sync::firestore {

/// The writes not yet acknowledged by the server, kept in an SQLite file so that they survive a
/// restart. Rows belong to one database: a profile that switches projects keeps the other
/// project's writes aside. Each row names the writer that sends it; the file may be shared by
/// several processes of one profile, each sending only its own rows. Used on the main thread only.
class PendingWriteStore final {
public:
    PendingWriteStore() = default;
    ~PendingWriteStore();
    PendingWriteStore(const PendingWriteStore&) = delete;
    PendingWriteStore& operator=(const PendingWriteStore&) = delete;

    /// Opens (creating when missing) the file at `path` for the writes of `database` sent by the
    /// writer `owner`; a failure says why it cannot.
    core::Result<void> open(const QString& path, const QString& database, const QString& owner);
    /// True once `open` succeeded, until `close`.
    bool isOpen() const { return m_db != nullptr; }
    /// Closes the file; the rows stay in it. Every later call does nothing.
    void close();
    /// The writers other than this one that have rows in the file.
    QStringList otherOwners();
    /// Makes the rows of `formerOwner` made by `userId` (any user when empty; rows whose user is
    /// not known always) this writer's and returns them, oldest first.
    QList<PendingWrite> adopt(const QString& formerOwner, const QString& userId);
    /// Gives the row up for whichever writer takes it over next.
    void release(qint64 id);
    /// Stores a new write and gives it its id; a failure says why it cannot.
    core::Result<void> append(PendingWrite& write);
    /// Records that the write has been sent at least once.
    void markAttempted(qint64 id);
    /// Forgets a write that was acknowledged or refused.
    void remove(qint64 id);

private:
    QString lastError() const;
    bool addMissingColumns();

    sqlite3* m_db = nullptr;
    QString m_database;
    QString m_owner;
};

} // namespace tivra::sync::firestore

#pragma once

#include "core/error.h"
#include "core/statement.h"
#include "data/storewriter.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <memory>
#include <optional>

struct sqlite3;

namespace tivra::data {

class StoreSchema;

/// The one object context of a store: an open SQLite file (WAL journal, full sync) with the
/// changes made since the last save pending in one transaction. `save` makes them durable;
/// a failed write or save rolls every pending change back, so nothing half-done is left for a
/// later save to commit. Main thread only.
class StoreContext final {
public:
    /// How a store is opened.
    enum class Access {
        /// Read and write; the file is created (readable by its owner only) when missing.
        ReadWrite,
        /// Read only, and nothing is written in the store's directory: SQLite's read-only mode, or,
        /// when the directory does not let it create its shared-memory file, the file as
        /// immutable. A missing file reads as an empty store.
        ReadOnly,
        /// Read and write a store that exists, from the thread that opened it alone: SQLite then
        /// takes no lock around each call, which a connection that never leaves its thread (a
        /// long read of its own) does not need.
        ReadWriteOneThread,
    };

    /// Opens the SQLite file at `path`, brings it to the current version of `schema` (read-write
    /// only; see StoreSchema) and reads the root of every entity's table, so that a file that is
    /// not a database or is damaged fails here (see `isDamage`) rather than at some later read.
    /// A store newer than `schema` fails without being changed, whatever the access. When the
    /// update fails, the file is left as it was and a copy of it is kept beside it (the error says
    /// where). Without `schema` the file is taken as it is. `entities` lists the model's entity
    /// (table) names in model order.
    /// `whileDamaged`, when given, is called on damage while the failed connection is still open:
    /// closing it makes SQLite remove the file's -wal and -shm, which may hold the only copy of
    /// recent changes, so whatever keeps the file aside must do so then.
    static std::unique_ptr<StoreContext>
    open(const QString& path, const StoreSchema* schema, const QStringList& entities, core::Error* error,
         Access access = Access::ReadWrite, const std::function<void(const core::Error&)>& whileDamaged = {});
    /// True when `error` says the file is not a database or is damaged (SQLITE_CORRUPT,
    /// SQLITE_NOTADB), as opposed to a file that could not be reached.
    static bool isDamage(const core::Error& error);
    ~StoreContext();
    StoreContext(const StoreContext&) = delete;
    StoreContext& operator=(const StoreContext&) = delete;

    /// The file this context writes.
    QString path() const { return m_path; }
    /// The model's entity names, in model order.
    QStringList entityNames() const { return m_entities; }

    /// A statement for reading. Reads see the pending changes, and the changes handed to the
    /// writer before (waiting for them when they are still being written).
    std::unique_ptr<core::Statement> query(const QString& sql) const;
    /// A statement for reading what is stored now, without waiting for changes the writer is
    /// still writing: for reads that the announcement of such a change asks for again.
    std::unique_ptr<core::Statement> queryStored(const QString& sql) const;
    /// Runs a change (INSERT, UPDATE, DELETE) with text parameters as part of the pending
    /// changes, after the changes handed to the writer before. On failure every pending change
    /// is rolled back and `error` is filled.
    bool write(const QString& sql, const QStringList& parameters, core::Error* error);

    /// Starts the store's writer: a second connection on a thread of its own that
    /// `writeInBackground` hands its jobs to. False with `error` when it cannot open the store;
    /// the jobs then run on this context.
    bool startWriter(const StoreSchema* schema, core::Error* error);
    /// Runs `job` in a transaction (shared with the jobs queued with it) after every change asked
    /// for before, on the writer's thread when it runs (on this context otherwise), and then
    /// `done` on the main thread, later, once the transaction is saved or rolled back. Nothing of this
    /// context may be pending (`hasChanges()` false).
    void writeInBackground(StoreWriter::Job job, StoreWriter::Done done);
    /// `writeInBackground` for a job that reads a value: `read` fills it on the writer, in order
    /// with the changes asked for before, and `completion` gets it (or the failure) on the main
    /// thread.
    template <typename T>
    void readInBackground(std::function<bool(StoreContext& context, T* value, core::Error* error)> read,
                          core::Completion<T> completion) {
        auto value = std::make_shared<T>();
        writeInBackground(
            [read = std::move(read), value](StoreContext& context, core::Error* error) {
                return read(context, value.get(), error);
            },
            [value, completion = std::move(completion)](const core::Result<void>& done) {
                if (!done.isSuccess())
                    return completion(core::Result<T>::failure(done.error()));
                completion(core::Result<T>::success(std::move(*value)));
            });
    }
    /// Blocks until every job handed to the writer so far is saved or has failed.
    void waitForWriter() const;
    /// True when changes wait for `save`.
    bool hasChanges() const { return m_inTransaction; }
    /// Commits the pending changes; on failure rolls them back and fills `error`.
    bool save(core::Error* error);
    /// Discards the pending changes.
    void rollback();
    /// For the store's writer, which saves the jobs queued together in one transaction: between
    /// `beginGroup` and `endGroup`, `save` leaves the changes pending, and `startJob`/`finishJob`
    /// bracket each job so that a failed one undoes its own changes only. `endGroup` saves them.
    void beginGroup() { m_inGroup = true; }
    bool startJob(core::Error* error);
    /// Keeps the job's changes (`ok`) or undoes them. False when the changes of the group's
    /// earlier jobs are gone too (SQLite rolls a transaction back on some failures).
    bool finishJob(bool ok);
    bool endGroup(core::Error* error);
    /// Deletes every row of one entity straight in the store (not part of the pending changes
    /// when none are open). The name must be one of `entityNames()`.
    bool batchDelete(const QString& entity, core::Error* error);

    /// True when SQLite opened the file read-only although writing was asked for (the file, or the
    /// file system it lies on, cannot be written): every write then fails.
    bool isReadOnly() const;
    /// Runs SQLite's quick integrity check over the whole file. False with `error` filled when a
    /// page or an index is damaged (then `isDamage(*error)` holds) or the check itself could not run.
    bool checkIntegrity(core::Error* error) const;
    /// From now on every change is refused with `why` (`write`, `batchDelete`, and the jobs handed
    /// to `writeInBackground` after this call): for a store found damaged while it is open.
    void refuseWrites(const core::Error& why);
    /// True once `refuseWrites` was called.
    bool refusesWrites() const { return m_refusal.has_value(); }
    /// What a failed write means for the user, in a few words ("the disk is full", "the notes store
    /// cannot be written"), or the error's own description when it says nothing more specific.
    static QString describeWriteFailure(const core::Error& error);

    /// The raw connection, for tests and benchmarks that need SQLite itself.
    sqlite3* handle() const { return m_db; }
    /// The connection's last failure as an error whose description starts with `what`.
    core::Error lastError(const QString& what) const;

private:
    StoreContext(sqlite3* db, QString path, QStringList entities);
    static std::unique_ptr<StoreContext>
    openFile(const QString& path, const StoreSchema* schema, const QStringList& entities, Access access,
             bool immutable, core::Error* error, const std::function<void(const core::Error&)>& whileDamaged);
    bool exec(const QString& sql, core::Error* error);
    bool probe(core::Error* error);

    sqlite3* m_db;
    QString m_path;
    QStringList m_entities;
    bool m_inTransaction = false;
    bool m_inGroup = false;
    bool m_inJob = false;
    /// The running job started inside the group's transaction, behind a savepoint.
    bool m_jobSavepoint = false;
    std::unique_ptr<StoreWriter> m_writer;
    std::optional<core::Error> m_refusal;
};

} // namespace tivra::data

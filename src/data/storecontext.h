#pragma once

#include "core/error.h"
#include "data/statement.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct sqlite3;

namespace tivra::data {

/// The one object context of a store: an open SQLite file (WAL journal, full sync) with the
/// changes made since the last save pending in one transaction. `save` makes them durable;
/// a failed write or save rolls every pending change back, so nothing half-done is left for a
/// later save to commit. Main thread only.
class StoreContext final {
public:
    /// Opens (creating when missing) the SQLite file at `path` and runs `schema` on it.
    /// `entities` lists the model's entity (table) names in model order.
    static std::unique_ptr<StoreContext> open(const QString& path, const QString& schema,
                                              const QStringList& entities, core::Error* error);
    ~StoreContext();
    StoreContext(const StoreContext&) = delete;
    StoreContext& operator=(const StoreContext&) = delete;

    /// The file this context writes.
    QString path() const { return m_path; }
    /// The model's entity names, in model order.
    QStringList entityNames() const { return m_entities; }

    /// A statement for reading. Reads see the pending changes.
    std::unique_ptr<Statement> query(const QString& sql) const;
    /// Runs a change (INSERT, UPDATE, DELETE) with text parameters as part of the pending
    /// changes. On failure every pending change is rolled back and `error` is filled.
    bool write(const QString& sql, const QStringList& parameters, core::Error* error);
    /// True when changes wait for `save`.
    bool hasChanges() const { return m_inTransaction; }
    /// Commits the pending changes; on failure rolls them back and fills `error`.
    bool save(core::Error* error);
    /// Discards the pending changes.
    void rollback();
    /// Deletes every row of one entity straight in the store (not part of the pending changes
    /// when none are open). The name must be one of `entityNames()`.
    bool batchDelete(const QString& entity, core::Error* error);

    /// The raw connection, for tests and benchmarks that need SQLite itself.
    sqlite3* handle() const { return m_db; }
    /// The connection's last failure as an error whose description starts with `what`.
    core::Error lastError(const QString& what) const;

private:
    StoreContext(sqlite3* db, QString path, QStringList entities);
    bool exec(const QString& sql, core::Error* error);

    sqlite3* m_db;
    QString m_path;
    QStringList m_entities;
    bool m_inTransaction = false;
};

} // namespace tivra::data

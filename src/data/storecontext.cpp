#include "data/storecontext.h"

#include <sqlite3.h>

namespace tivra::data {

namespace {
const QString sqliteDomain = QStringLiteral("SQLite");
}

std::unique_ptr<StoreContext> StoreContext::open(const QString& path, const QString& schema,
                                                 const QStringList& entities, core::Error* error) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = core::Error{sqliteDomain, rc,
                                 QStringLiteral("The store at %1 could not be opened: %2")
                                     .arg(path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))),
                                 {{QStringLiteral("path"), path}}};
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    std::unique_ptr<StoreContext> context(new StoreContext(db, path, entities));
    core::Error failure;
    if (!context->exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"), &failure) ||
        !context->exec(schema, &failure)) {
        if (error) {
            *error = failure;
            error->description = QStringLiteral("The store at %1 could not be opened: %2").arg(path, failure.description);
            error->userInfo.insert(QStringLiteral("path"), path);
        }
        return nullptr;
    }
    return context;
}

StoreContext::StoreContext(sqlite3* db, QString path, QStringList entities)
    : m_db(db), m_path(std::move(path)), m_entities(std::move(entities)) {}

StoreContext::~StoreContext() {
    if (m_inTransaction)
        rollback();
    sqlite3_close(m_db);
}

core::Error StoreContext::lastError(const QString& what) const {
    return core::Error{sqliteDomain, sqlite3_extended_errcode(m_db),
                       what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)), {}};
}

bool StoreContext::exec(const QString& sql, core::Error* error) {
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error)
            *error = lastError(QStringLiteral("SQL failed"));
        return false;
    }
    return true;
}

std::unique_ptr<Statement> StoreContext::query(const QString& sql) const {
    return std::make_unique<Statement>(m_db, sql);
}

bool StoreContext::write(const QString& sql, const QStringList& parameters, core::Error* error) {
    if (!m_inTransaction) {
        if (!exec(QStringLiteral("BEGIN IMMEDIATE"), error))
            return false;
        m_inTransaction = true;
    }
    Statement statement(m_db, sql);
    for (int i = 0; i < parameters.size(); ++i)
        statement.bind(i + 1, parameters.at(i));
    if (!statement.run()) {
        const core::Error failure = lastError(QStringLiteral("The change could not be written"));
        rollback();
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

bool StoreContext::save(core::Error* error) {
    if (!m_inTransaction)
        return true;
    if (!exec(QStringLiteral("COMMIT"), error)) {
        rollback();
        return false;
    }
    m_inTransaction = false;
    return true;
}

void StoreContext::rollback() {
    if (!m_inTransaction)
        return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTransaction = false;
}

bool StoreContext::batchDelete(const QString& entity, core::Error* error) {
    if (!m_entities.contains(entity)) {
        if (error)
            *error = core::Error{sqliteDomain, SQLITE_MISUSE,
                                 QStringLiteral("No entity named \"%1\" in the model").arg(entity), {}};
        return false;
    }
    // The name is one of the model's own entity names, never outside input.
    Statement statement(m_db, QStringLiteral("DELETE FROM \"%1\"").arg(entity));
    if (!statement.run()) {
        if (error)
            *error = lastError(QStringLiteral("The batch delete of %1 failed").arg(entity));
        return false;
    }
    return true;
}

} // namespace tivra::data

#include "data/storecontext.h"

#include "core/mainqueue.h"
#include "data/storeschema.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace tivra::data {

namespace {
const QString sqliteDomain = QStringLiteral("SQLite");
}

bool StoreContext::isDamage(const core::Error& error) {
    const int primary = error.code & 0xff;
    return error.domain == sqliteDomain && (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB);
}

std::unique_ptr<StoreContext>
StoreContext::open(const QString& path, const StoreSchema* schema, const QStringList& entities,
                   core::Error* error, Access access,
                   const std::function<void(const core::Error&)>& whileDamaged) {
    if (access == Access::ReadOnly && !QFileInfo::exists(path)) {
        // Nothing stored yet: an empty store in memory, so nothing is created on disk.
        auto empty =
            openFile(QStringLiteral(":memory:"), schema, entities, Access::ReadWrite, false, error, {});
        if (empty)
            empty->m_path = path;
        return empty;
    }
    if (access == Access::ReadWrite && path != QLatin1String(":memory:") && !QFileInfo::exists(path)) {
        // Created readable by its owner only; SQLite gives its -wal and -shm files the same mode.
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    // A reader of a WAL store creates its -wal and -shm when the directory allows; if the store
    // then fails to open, those it created go again, so a failed read leaves the profile as it was.
    QStringList createdCompanions;
    if (access == Access::ReadOnly) {
        for (const QString& companion : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
            if (!QFileInfo::exists(companion))
                createdCompanions << companion;
        }
    }
    core::Error failure;
    auto context = openFile(path, schema, entities, access, false, &failure, whileDamaged);
    if (!context && access == Access::ReadOnly && !isDamage(failure)) {
        // SQLite's read-only mode still needs to create the shared-memory file of a WAL store;
        // in a directory it may not write to, the file is read as it stands.
        context = openFile(path, schema, entities, access, true, &failure, whileDamaged);
    }
    if (!context) {
        for (const QString& companion : std::as_const(createdCompanions))
            QFile::remove(companion);
    }
    if (!context && error) {
        *error = failure;
        error->description =
            QStringLiteral("The store at %1 could not be opened: %2").arg(path, failure.description);
        error->userInfo.insert(QStringLiteral("path"), path);
    }
    return context;
}

std::unique_ptr<StoreContext>
StoreContext::openFile(const QString& path, const StoreSchema* schema, const QStringList& entities,
                       Access access, bool immutable, core::Error* error,
                       const std::function<void(const core::Error&)>& whileDamaged) {
    QByteArray name = path.toUtf8();
    int flags = access == Access::ReadWriteOneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
    if (access == Access::ReadOnly) {
        name = QUrl::fromLocalFile(path).toEncoded() + (immutable ? "?immutable=1" : "?mode=ro");
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    } else {
        flags |= SQLITE_OPEN_READWRITE | (access == Access::ReadWrite ? SQLITE_OPEN_CREATE : 0);
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = core::Error{sqliteDomain,
                                 db ? sqlite3_extended_errcode(db) : rc,
                                 QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)),
                                 {}};
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    std::unique_ptr<StoreContext> context(new StoreContext(db, path, entities));
    // The store is brought up to date before anything else is written to it (even its journal
    // mode), so that a store that cannot be is left exactly as it was.
    bool updated = true;
    const bool ready = access == Access::ReadOnly
                           ? (!schema || schema->checkNotNewer(db, error)) && context->probe(error)
                           : context->exec(QStringLiteral("PRAGMA synchronous=FULL;"), error) &&
                                 (!schema || (updated = schema->bringUpToDate(db, error))) &&
                                 context->exec(QStringLiteral("PRAGMA journal_mode=WAL;"), error) &&
                                 context->probe(error);
    if (!updated && error && !isDamage(*error) && error->domain != StoreSchema::errorDomain &&
        !context->isReadOnly() && path != QLatin1String(":memory:")) {
        // What the update found may be something this version of the program gets wrong: the
        // file stays as it was, and a copy of it is kept aside for whoever looks into it.
        const core::Result<QString> kept = StoreSchema::keepCopy(db, path);
        error->description += kept.isSuccess()
                                  ? QStringLiteral("; a copy of it is kept as %1").arg(kept.value())
                                  : QStringLiteral("; no copy of it could be kept (%1)")
                                        .arg(kept.error().localizedDescription());
    }
    if (!ready) {
        if (whileDamaged && error && isDamage(*error)) {
            core::Error described = *error;
            described.description =
                QStringLiteral("The store at %1 could not be opened: %2").arg(path, error->description);
            whileDamaged(described);
        }
        return nullptr;
    }
    return context;
}

bool StoreContext::probe(core::Error* error) {
    // Reads the schema and the first page of every table: cheap, and what a file that is not a
    // database, or lost its pages, fails on. The full integrity check is left to a worker.
    for (const QString& entity : m_entities) {
        core::Statement statement(m_db, QStringLiteral("SELECT rowid FROM \"%1\" LIMIT 1").arg(entity));
        statement.next();
        if (statement.failed()) {
            if (error)
                *error = lastError(QStringLiteral("%1 cannot be read").arg(entity));
            return false;
        }
    }
    return true;
}

StoreContext::StoreContext(sqlite3* db, QString path, QStringList entities)
    : m_db(db), m_path(std::move(path)), m_entities(std::move(entities)) {}

StoreContext::~StoreContext() {
    m_writer.reset(); // writes what it was handed first
    if (m_inTransaction)
        rollback();
    sqlite3_close(m_db);
}

core::Error StoreContext::lastError(const QString& what) const {
    return core::Error{sqliteDomain,
                       sqlite3_extended_errcode(m_db),
                       what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)),
                       {}};
}

bool StoreContext::exec(const QString& sql, core::Error* error) {
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error)
            *error = lastError(QStringLiteral("SQL failed"));
        return false;
    }
    return true;
}

std::unique_ptr<core::Statement> StoreContext::query(const QString& sql) const {
    // Inside a transaction of this context the writer's earlier jobs are already in (they were
    // waited for when it began) and later ones wait for it.
    if (!m_inTransaction)
        waitForWriter();
    return std::make_unique<core::Statement>(m_db, sql);
}

std::unique_ptr<core::Statement> StoreContext::queryStored(const QString& sql) const {
    return std::make_unique<core::Statement>(m_db, sql);
}

bool StoreContext::startWriter(const StoreSchema* schema, core::Error* error) {
    if (m_writer)
        return true;
    m_writer = StoreWriter::open(m_path, schema, m_entities, error);
    return m_writer != nullptr;
}

void StoreContext::writeInBackground(StoreWriter::Job job, StoreWriter::Done done) {
    if (m_refusal) {
        return core::performOnMain(
            [done = std::move(done), refusal = *m_refusal] { done(core::Result<void>::failure(refusal)); });
    }
    if (m_writer)
        return m_writer->enqueue(std::move(job), std::move(done));
    core::Error error;
    const bool ok = job(*this, &error) && save(&error);
    if (!ok)
        rollback();
    core::performOnMain([done = std::move(done), ok, error] {
        done(ok ? core::Result<void>::success() : core::Result<void>::failure(error));
    });
}

void StoreContext::waitForWriter() const {
    if (m_writer)
        m_writer->waitUntilIdle();
}

bool StoreContext::isReadOnly() const {
    return sqlite3_db_readonly(m_db, "main") == 1;
}

bool StoreContext::checkIntegrity(core::Error* error) const {
    // quick_check reads every page and checks the b-trees and the rows' formats (not the
    // indexes' contents, which the full check compares at far greater cost). The first problem
    // is enough to call the store damaged.
    core::Statement check(m_db, QStringLiteral("PRAGMA quick_check(1)"));
    const bool row = check.next();
    if (check.failed() || !row) {
        if (error) {
            *error = lastError(QStringLiteral("The integrity check could not run"));
            if (!isDamage(*error) && (error->code & 0xff) == SQLITE_OK)
                error->code = SQLITE_ERROR;
        }
        return false;
    }
    const QString verdict = check.text(0);
    if (verdict == QLatin1String("ok"))
        return true;
    if (error)
        *error =
            core::Error{sqliteDomain,
                        SQLITE_CORRUPT,
                        QStringLiteral("The store failed its integrity check: %1").arg(verdict.left(200)),
                        {}};
    return false;
}

void StoreContext::refuseWrites(const core::Error& why) {
    if (m_inTransaction && !m_inGroup)
        rollback();
    m_refusal = why;
}

QString StoreContext::describeWriteFailure(const core::Error& error) {
    if (error.domain == sqliteDomain) {
        switch (error.code & 0xff) {
        case SQLITE_FULL:
            return QObject::tr("the disk is full");
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return QObject::tr("the notes store cannot be written");
        case SQLITE_IOERR:
            return QObject::tr("the disk could not be written (it may be full)");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return QObject::tr("the notes store is damaged");
        default:
            break;
        }
    }
    return error.localizedDescription();
}

bool StoreContext::write(const QString& sql, const QStringList& parameters, core::Error* error) {
    if (m_refusal) {
        if (error)
            *error = *m_refusal;
        return false;
    }
    if (!m_inTransaction) {
        waitForWriter();
        if (!exec(QStringLiteral("BEGIN IMMEDIATE"), error))
            return false;
        m_inTransaction = true;
    }
    core::Statement statement(m_db, sql);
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
    if (!m_inTransaction || m_inGroup)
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
    if (m_inJob && m_jobSavepoint) {
        // Only the running job's changes; SQLite may have rolled back the whole transaction.
        sqlite3_exec(m_db, "ROLLBACK TO job", nullptr, nullptr, nullptr);
        m_inTransaction = !sqlite3_get_autocommit(m_db);
        return;
    }
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTransaction = false;
}

bool StoreContext::startJob(core::Error* error) {
    // A job that finds no transaction open starts its own with its first write, so a group that
    // only reads never takes the store's write lock.
    m_jobSavepoint = m_inTransaction;
    m_inJob = true;
    return !m_jobSavepoint || exec(QStringLiteral("SAVEPOINT job"), error);
}

bool StoreContext::finishJob(bool ok) {
    if (!ok)
        rollback();
    m_inJob = false;
    if (!m_jobSavepoint)
        return true;
    if (!m_inTransaction)
        return false;
    sqlite3_exec(m_db, "RELEASE job", nullptr, nullptr, nullptr);
    return true;
}

bool StoreContext::endGroup(core::Error* error) {
    m_inGroup = false;
    return save(error);
}

bool StoreContext::batchDelete(const QString& entity, core::Error* error) {
    if (!m_entities.contains(entity)) {
        if (error)
            *error = core::Error{sqliteDomain,
                                 SQLITE_MISUSE,
                                 QStringLiteral("No entity named \"%1\" in the model").arg(entity),
                                 {}};
        return false;
    }
    if (m_refusal) {
        if (error)
            *error = *m_refusal;
        return false;
    }
    if (!m_inTransaction)
        waitForWriter();
    // The name is one of the model's own entity names, never outside input.
    core::Statement statement(m_db, QStringLiteral("DELETE FROM \"%1\"").arg(entity));
    if (!statement.run()) {
        if (error)
            *error = lastError(QStringLiteral("The batch delete of %1 failed").arg(entity));
        return false;
    }
    return true;
}

} // namespace tivra::data

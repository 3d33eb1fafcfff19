/*
 * Keeps document contents in SQLite and answers equality queries from them. Changes gather in a
 * map on the main thread, a flush moves the map to the serial worker as one task, and the worker
 * writes it in one transaction. Reads take the same route and come back through the main queue, so
 * the order of posting is what makes a read see earlier changes. The worker's tasks share
 * ownership of the storage, and the database handle is touched nowhere else.
 */
#include "sync/firestore/documentcache.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "core/serialworker.h"
#include "core/statement.h"
#include "sync/firestore/clientfile.h"
#include "sync/firestore/logcategories.h"
#include "sync/firestore/valuecodec.h"

#include <sqlite3.h>

#include <future>

namespace tivra::sync::firestore {

namespace v1 = google::firestore::v1;

namespace {

using core::Statement;

const QString component = QStringLiteral("Firestore");

// known_fields indexes each document's short top-level values (in their wire form) so that a
// lookup by id does not read the whole collection.
const char* const schema =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS known_documents ("
    " database TEXT NOT NULL, path TEXT NOT NULL, data BLOB NOT NULL,"
    " PRIMARY KEY (database, path)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS known_fields ("
    " database TEXT NOT NULL, path TEXT NOT NULL, field TEXT NOT NULL, value BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS known_fields_by_value ON known_fields (database, field, value);"
    "CREATE INDEX IF NOT EXISTS known_fields_by_document ON known_fields (database, path);";

} // namespace

/// The worker's side: the connection, used on the worker thread only.
struct DocumentCache::Storage {
    // Null before opening, after closing and when no database could be opened; write() and find()
    // then do nothing.
    sqlite3* db = nullptr;
    QString database;

    ~Storage() { close(); }

    // May run twice, once from close() and again from the destructor: the handle is nulled, and
    // SQLite ignores closing a null handle.
    void close() {
        sqlite3_close(db);
        db = nullptr;
    }

    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }

    void open(const QString& file) {
        const QString where = file.isEmpty() ? QStringLiteral(":memory:") : file;
        const core::Result<sqlite3*> opened = ClientFile::open(where, schema, component);
        if (opened.isSuccess()) {
            db = opened.value();
            return;
        }
        core::Log::line(lcFirestore(), component,
                        QStringLiteral("The cache of cloud documents is kept in memory only: ") +
                            opened.error().localizedDescription());
        // SQLite can hand back a handle even when opening fails, so it is closed on this path too.
        // A null handle leaves the cache switched off rather than broken.
        if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
            sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
    }

    void write(const QHash<QString, std::optional<DocumentData>>& documents) {
        if (!db)
            return;
        // IMMEDIATE takes the write lock at the start, so a database locked by another connection
        // fails here, before any row has changed.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            core::Log::line(lcFirestore(), component,
                            QStringLiteral("Cannot store %1 cloud documents in the cache: %2")
                                .arg(documents.size())
                                .arg(error()));
            return;
        }
        Statement forgetFields(db, "DELETE FROM known_fields WHERE database = ?1 AND path = ?2");
        Statement forgetDocument(db, "DELETE FROM known_documents WHERE database = ?1 AND path = ?2");
        Statement storeDocument(
            db, "INSERT OR REPLACE INTO known_documents (database, path, data) VALUES (?1, ?2, ?3)");
        Statement storeField(
            db, "INSERT INTO known_fields (database, path, field, value) VALUES (?1, ?2, ?3, ?4)");
        bool ok = true;
        // The document's old field rows go first in both cases, deletion and replacement. The
        // known_fields table has no unique key, so rows left behind would keep matching former
        // values and would give duplicates in find(). The first failing statement ends the loop.
        for (auto it = documents.cbegin(); it != documents.cend() && ok; ++it) {
            forgetFields.reset();
            forgetFields.bindText(1, database);
            forgetFields.bindText(2, it.key());
            ok = forgetFields.run();
            if (!it.value()) {
                forgetDocument.reset();
                forgetDocument.bindText(1, database);
                forgetDocument.bindText(2, it.key());
                ok = ok && forgetDocument.run();
                continue;
            }
            v1::MapValue fields;
            ValueCodec::fill(*it.value(), fields.mutable_fields());
            storeDocument.reset();
            storeDocument.bindText(1, database);
            storeDocument.bindText(2, it.key());
            storeDocument.bindBlob(3, fields.SerializeAsString());
            ok = ok && storeDocument.run();
            for (auto field = fields.fields().cbegin(); field != fields.fields().cend() && ok; ++field) {
                const std::string value = field->second.SerializeAsString();
                // A value of 256 bytes gets a row and one of 257 does not. The document itself is
                // stored whole either way, so a scan of the collection still finds it.
                if (value.size() > std::size_t(longestIndexedValue))
                    continue;
                storeField.reset();
                storeField.bindText(1, database);
                storeField.bindText(2, it.key());
                storeField.bindText(3, QString::fromStdString(field->first));
                storeField.bindBlob(4, value);
                ok = storeField.run();
            }
        }
        if (ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
            return;
        core::Log::line(lcFirestore(), component,
                        QStringLiteral("Cannot store %1 cloud documents in the cache: %2")
                            .arg(documents.size())
                            .arg(error()));
        // Undoes the whole batch, so documents and their field rows never disagree, and leaves no
        // transaction open that would make the next BEGIN fail.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    QList<DocumentSnapshot> find(const QueryDescription& query) {
        QList<DocumentSnapshot> found;
        if (!db)
            return found;
        // Candidates through the index when a filter's value is indexed, else the whole collection.
        std::optional<std::pair<QString, std::string>> indexed;
        // Takes the first equality short enough to be indexed. The limit must be the one write()
        // uses: a longer value has no rows, so looking it up through the index would find nothing.
        // Both sides must also serialize values the same way, since the comparison is on raw
        // bytes.
        for (const auto& equality : query.equalities) {
            std::string value = ValueCodec::toValue(equality.second).SerializeAsString();
            if (value.size() <= std::size_t(longestIndexedValue)) {
                indexed.emplace(equality.first, std::move(value));
                break;
            }
        }
        std::unique_ptr<Statement> select;
        if (indexed) {
            // This lookup does not look at the collection, so it can return documents of other
            // collections that hold the same field value. The call to matches() below has the last
            // word on every candidate, including any further equalities.
            select = std::make_unique<Statement>(
                db, "SELECT d.path, d.data FROM known_fields f JOIN known_documents d"
                    " ON d.database = f.database AND d.path = f.path"
                    " WHERE f.database = ?1 AND f.field = ?2 AND f.value = ?3");
            select->bindText(2, indexed->first);
            select->bindBlob(3, indexed->second);
        } else {
            // Every path of the collection lies between "Name/" and "Name0" ('0' follows '/').
            select = std::make_unique<Statement>(
                db, "SELECT path, data FROM known_documents WHERE database = ?1 AND path > ?2 AND path < ?3");
            // For a collection "Notes" the range runs from "Notes/" to "Notes0": "Notes/a1" is
            // inside and "Notes2/a1" is outside. A deeper path such as "Notes/a1/Parts/b" is
            // inside as well and is left to matches().
            select->bindText(2, query.collection + QLatin1Char('/'));
            select->bindText(3, query.collection + QLatin1Char('0'));
        }
        select->bindText(1, database);
        while (select->next()) {
            const QString path = select->text(0);
            const QByteArrayView data = select->blob(1);
            v1::MapValue fields;
            if (!fields.ParseFromArray(data.data(), int(data.size()))) {
                core::Log::line(
                    lcFirestore(), component,
                    QStringLiteral("The cached copy of %1 is unreadable and is skipped").arg(path));
                continue;
            }
            // The update time is not stored, so a snapshot from the cache carries an empty one.
            DocumentSnapshot document(path, ValueCodec::toData(fields.fields()), QString());
            if (query.matches(document))
                found << document;
        }
        if (select->failed())
            core::Log::line(lcFirestore(), component,
                            QStringLiteral("Cannot read the cache of cloud documents: %1").arg(error()));
        return found;
    }
};

DocumentCache::DocumentCache(const QString& file, const QString& database)
    : m_storage(std::make_shared<Storage>()), m_worker(std::make_unique<core::SerialWorker>()) {
    // Set before the first task is posted, as the worker reads it without a lock. Opening is that
    // first task, so every later one runs after it.
    m_storage->database = database;
    m_worker->post([storage = m_storage, file] { storage->open(file); });
}

DocumentCache::~DocumentCache() {
    flush();
    // The worker finishes what was posted before it stops.
    m_worker.reset();
}

// A later version of the same path replaces the waiting one. Three calls in one turn of the event
// loop schedule one flush and make one transaction.
void DocumentCache::remember(const QString& path, const std::optional<DocumentData>& data) {
    if (m_closed)
        return;
    m_unwritten.insert(path, data);
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    // The weak pointer lets the cache be destroyed before the queued call runs. It needs the cache
    // to be owned by a shared_ptr; otherwise lock() gives nothing and this flush does not happen.
    core::performOnMain([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->flush();
    });
}

// Also called directly by find(), storeNow() and the destructor. A flush still queued at that
// point finds the map empty and posts nothing, or picks up what was added since.
void DocumentCache::flush() {
    m_flushScheduled = false;
    if (m_closed || m_unwritten.isEmpty())
        return;
    m_worker->post(
        [storage = m_storage, documents = std::exchange(m_unwritten, {})] { storage->write(documents); });
}

void DocumentCache::storeNow(std::chrono::milliseconds limit) {
    if (m_closed)
        return;
    flush();
    // The marker task runs after everything posted before it, so its promise means the earlier
    // writes have been attempted. The promise is shared because the wait can time out and the
    // worker may set it after this function has returned.
    auto stored = std::make_shared<std::promise<void>>();
    std::future<void> done = stored->get_future();
    m_worker->post([stored] { stored->set_value(); });
    if (done.wait_for(limit) != std::future_status::ready)
        core::Log::line(lcFirestore(), component,
                        QStringLiteral("The cache of cloud documents was not fully stored before the end"));
}

void DocumentCache::close(std::chrono::milliseconds limit) {
    if (m_closed)
        return;
    // Set first so that remember() and flush() refuse new work. Writes already handed to the
    // worker still run before the close task, and a later find() meets the null handle and
    // delivers an empty list.
    m_closed = true;
    m_unwritten.clear();
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    m_worker->post([storage = m_storage, closed] {
        storage->close();
        closed->set_value();
    });
    if (done.wait_for(limit) != std::future_status::ready)
        core::Log::line(lcFirestore(), component,
                        QStringLiteral("The cache of cloud documents was still busy when it was closed"));
}

void DocumentCache::find(const QueryDescription& query,
                         std::function<void(const QList<DocumentSnapshot>&)> done) {
    // Posts waiting changes ahead of the read; the worker's order then guarantees that the read
    // sees them.
    flush();
    m_worker->post([storage = m_storage, query, done = std::move(done)] {
        core::performOnMain([documents = storage->find(query), done] { done(documents); });
    });
}

} // namespace tivra::sync::firestore

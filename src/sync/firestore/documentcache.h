#pragma once

#include "sync/firestore/documentsnapshot.h"
#include "sync/firestore/querydescription.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tivra::core {
class SerialWorker;
}

namespace tivra::sync::firestore {

/// The last server version of every document this client has seen, kept in an SQLite file so
/// that a read made while the server cannot be reached is answered from it, also after a restart
/// (an update or a delete made offline then still finds its document). Rows belong to one
/// database. Called on the main thread; the file is written and read on a worker of its own, in
/// the order of the calls.
class DocumentCache final : public std::enable_shared_from_this<DocumentCache> {
public:
    /// The cache's file name, next to the pending writes file.
    static inline const QString fileName = QStringLiteral("cloud_documents.sqlite");

    /// `file` empty keeps the documents in memory only.
    DocumentCache(const QString& file, const QString& database);
    ~DocumentCache();
    DocumentCache(const DocumentCache&) = delete;
    DocumentCache& operator=(const DocumentCache&) = delete;

    /// Records a document's server version (none: absent). Stored with the others recorded in the
    /// same turn of the event loop, in one transaction.
    void remember(const QString& path, const std::optional<DocumentData>& data);
    /// Hands the known documents the query selects to `done` on the main thread; every document
    /// remembered before this call is taken into account.
    void find(const QueryDescription& query, std::function<void(const QList<DocumentSnapshot>&)> done);
    /// Stores what was remembered so far and waits up to `limit` until the file holds it; for the
    /// end of the process, when the event loop no longer runs.
    void storeNow(std::chrono::milliseconds limit);
    /// Closes the file, waiting up to `limit` for the worker to get there, and drops what was
    /// not stored yet: from now on nothing is stored and reads find nothing.
    void close(std::chrono::milliseconds limit);

    /// Values longer than this (in their wire form) are not indexed; a query on them reads the
    /// whole collection.
    static constexpr int longestIndexedValue = 256;

private:
    struct Storage;
    void flush();

    std::shared_ptr<Storage> m_storage;
    std::unique_ptr<core::SerialWorker> m_worker;
    QHash<QString, std::optional<DocumentData>> m_unwritten;
    bool m_flushScheduled = false;
    bool m_closed = false;
};

} // namespace tivra::sync::firestore

#include "data/lsmanager.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "core/profile.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/notecontentindex.h"
#include "data/notelistcd.h"
#include "data/pendingchanges.h"

namespace tivra::data {

QString LSManager::storePath() {
    return core::Profile::dataFile(storeName + QStringLiteral(".sqlite"));
}

QString LSManager::schema() {
    // Rows keep insertion order (rowid). Lookups by id and the lists read through indexes, so
    // listing and finding notes never pages through note contents.
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS FolderListCD (createdAt TEXT, id TEXT, name TEXT);"
        "CREATE TABLE IF NOT EXISTS NoteListCD (content TEXT, createdAt TEXT, folderId TEXT, id TEXT, title TEXT);"
        "CREATE INDEX IF NOT EXISTS FolderListCD_id ON FolderListCD (id);"
        "CREATE INDEX IF NOT EXISTS NoteListCD_id ON NoteListCD (id);"
        "CREATE INDEX IF NOT EXISTS NoteListCD_list ON NoteListCD (folderId, createdAt, id, title);"
        // A change log derived from the note rows: every insert, update and delete appends the
        // row's rowid, whichever connection or process wrote it, so readers can catch up on what
        // changed since the last sequence number they saw instead of rereading every note. The
        // log prunes itself every 1,000 entries, keeping at least the last 10,000.
        "CREATE TABLE IF NOT EXISTS NoteListChangeLog (seq INTEGER PRIMARY KEY AUTOINCREMENT, noteRowId INTEGER);"
        "CREATE TRIGGER IF NOT EXISTS NoteListCD_logInsert AFTER INSERT ON NoteListCD"
        " BEGIN INSERT INTO NoteListChangeLog (noteRowId) VALUES (NEW.rowid); END;"
        "CREATE TRIGGER IF NOT EXISTS NoteListCD_logUpdate AFTER UPDATE ON NoteListCD BEGIN"
        " INSERT INTO NoteListChangeLog (noteRowId) VALUES (OLD.rowid);"
        " INSERT INTO NoteListChangeLog (noteRowId) SELECT NEW.rowid WHERE NEW.rowid <> OLD.rowid; END;"
        "CREATE TRIGGER IF NOT EXISTS NoteListCD_logDelete AFTER DELETE ON NoteListCD"
        " BEGIN INSERT INTO NoteListChangeLog (noteRowId) VALUES (OLD.rowid); END;"
        "CREATE TRIGGER IF NOT EXISTS NoteListChangeLog_prune AFTER INSERT ON NoteListChangeLog"
        " WHEN NEW.seq % 1000 = 0"
        " BEGIN DELETE FROM NoteListChangeLog WHERE seq <= NEW.seq - 10000; END;")
        // The local changes the cloud has not acknowledged yet.
        + PendingChanges::schema()
        // Which notes the content search has to index again, and its index.
        + NoteContentIndex::schema();
}

LSManager& LSManager::shared() {
    static LSManager* manager = [] {
        core::Error error;
        auto context = StoreContext::open(storePath(), schema(),
                                          {FolderListCD::entityName, NoteListCD::entityName}, &error);
        if (!context)
            qFatal("Unable to load LSManager >>>> %s", qPrintable(error.localizedDescription()));
        core::Log::line(QStringLiteral("LSManager Initialized"));
        return new LSManager(std::move(context));
    }();
    return *manager;
}

LSManager::LSManager(std::unique_ptr<StoreContext> context) : m_context(std::move(context)) {}

void LSManager::resetLocalStore(ResetCompletion completion) {
    auto finish = [completion](bool ok, std::optional<core::Error> error) {
        core::performOnMain([completion, ok, error] { completion(ok, error); });
    };
    for (const QString& entity : m_context->entityNames()) {
        core::Error error;
        if (!m_context->batchDelete(entity, &error))
            return finish(false, error);
    }
    core::Error error;
    // Nothing is left to send for records that are gone.
    if (!m_context->write(QStringLiteral("DELETE FROM CloudPendingChange"), {}, &error))
        return finish(false, error);
    // Nor any copy of their words for searching.
    for (const QString& sql : NoteContentIndex::clearStatements()) {
        if (!m_context->write(sql, {}, &error))
            return finish(false, error);
    }
    if (!m_context->save(&error))
        return finish(false, error);
    core::Settings::shared().removeAll();
    finish(true, std::nullopt);
}

} // namespace tivra::data

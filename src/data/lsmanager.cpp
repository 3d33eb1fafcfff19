#include "data/lsmanager.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "core/profile.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/notelistcd.h"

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
        "CREATE INDEX IF NOT EXISTS NoteListCD_list ON NoteListCD (folderId, createdAt, id, title);");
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
    if (!m_context->save(&error))
        return finish(false, error);
    core::Settings::shared().removeAll();
    finish(true, std::nullopt);
}

} // namespace tivra::data

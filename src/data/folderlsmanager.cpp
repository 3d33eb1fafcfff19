/*
 * Reads and changes the folder table through the store context and announces changes by signal. A
 * change looks up the first row with the folder's id, adds its row edits and any pending cloud
 * entry to the context, and saves them together. Only after a successful save are the signal, the
 * cloud sender and the completion handed to `WriteFinisher`; a failure goes to the completion
 * without a signal. Folders delivered from the cloud take a similar path, but with no pending
 * entry and no sender.
 */
#include "data/folderlsmanager.h"

#include "core/settings.h"
#include "data/lsmanager.h"
#include "data/storecontext.h"
#include "data/writefinisher.h"

namespace tivra::data {

namespace {
/// Every folder, in store order.
QString allFolders() {
    return QStringLiteral("SELECT %1 FROM FolderListCD ORDER BY rowid").arg(FolderListCD::columns);
}

/// Reads the folders `rows` (a query of `allFolders` over `context`) returns.
bool readAll(const StoreContext& context, core::Statement& rows, QList<FolderModel>* folders,
             core::Error* error) {
    while (rows.next())
        folders->append(FolderListCD::fromRow(rows).toRecord());
    // The loop ends both after the last row and on an error, so this check tells them apart. On
    // failure `folders` may already hold the rows read before it.
    if (rows.failed()) {
        *error = context.lastError(QStringLiteral("The folders could not be read"));
        return false;
    }
    return true;
}

core::Error notStored() {
    return core::Error::component(
        FolderLSManager::errorDomain,
        QStringLiteral("The operation couldn't be completed. (FolderLSManager error 1.)"));
}
} // namespace

FolderLSManager& FolderLSManager::shared() {
    // Created once and never deleted, so its destructor does not run at program exit and the
    // reference stays valid until then.
    static FolderLSManager* repository = new FolderLSManager(LSManager::shared().viewContext());
    return *repository;
}

bool FolderLSManager::cloudSync() const {
    return core::Settings::shared().cloudSyncActive();
}

void FolderLSManager::fetchAllFolders(core::Completion<QList<FolderModel>> completion) {
    QList<FolderModel> folders;
    core::Error error;
    if (!readAll(m_context, *m_context.query(allFolders()), &folders, &error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::succeedLater(std::move(folders), completion);
}

bool FolderLSManager::readAllStored(StoreContext& context, QList<FolderModel>* folders, core::Error* error) {
    return readAll(context, *context.queryStored(allFolders()), folders, error);
}

void FolderLSManager::fetchFolder(const QString& id,
                                  core::Completion<std::optional<FolderModel>> completion) {
    m_rows.fetch(id, completion);
}

void FolderLSManager::addFolder(const FolderModel& folder, bool sync, core::Completion<bool> completion) {
    std::optional<FolderListCD> found;
    core::Error error;
    if (!m_rows.findFirst(folder.id, &found, &error))
        return WriteFinisher::failLater(error, completion);
    // The stored name and date are not compared: adding a known id under a new name still
    // completes with true and keeps the old name.
    if (found)
        return completion(core::Result<bool>::success(true));
    // The `||` chain stops at the first failure, so `save` is reached only when both the row and
    // the pending entry were accepted.
    if (!FolderListCD::fromRecord(folder).insert(m_context, &error) ||
        !WriteFinisher::recordPending(m_context, sync, FolderListCD::entityName, folder.id,
                                      PendingKind::Upsert, &error) ||
        !m_context.save(&error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::finish(
        sync, [this, id = folder.id] { emit foldersAdded({id}); }, WriteFinisher::sender(m_cloudStore),
        std::move(completion));
}

bool FolderLSManager::replace(const FolderListCD& old, const FolderModel& folder, bool sync,
                              core::Error* error) {
    // The old row goes by its rowid and the new one gets a rowid from SQLite, so an updated folder
    // can change its place in store order. The `&&` chain saves only if each step before it
    // succeeded.
    return m_rows.erase(old.rowId, error) && FolderListCD::fromRecord(folder).insert(m_context, error) &&
           WriteFinisher::recordPending(m_context, sync, FolderListCD::entityName, folder.id,
                                        PendingKind::Upsert, error) &&
           m_context.save(error);
}

void FolderLSManager::updateFolder(const FolderModel& folder, bool sync, core::Completion<bool> completion) {
    std::optional<FolderListCD> found;
    core::Error error;
    if (!m_rows.findFirst(folder.id, &found, &error))
        return WriteFinisher::failLater(error, completion);
    if (!found)
        return completion(core::Result<bool>::failure(notStored()));
    if (!replace(*found, folder, sync, &error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::finish(
        sync, [this, id = folder.id] { emit foldersChanged({id}); }, WriteFinisher::sender(m_cloudStore),
        std::move(completion));
}

void FolderLSManager::deleteFolder(const FolderModel& folder, core::Completion<bool> completion, bool sync) {
    std::optional<FolderListCD> found;
    core::Error error;
    if (!m_rows.findFirst(folder.id, &found, &error))
        return WriteFinisher::failLater(error, completion);
    if (!found)
        return completion(core::Result<bool>::failure(notStored()));
    // Erases just the row looked up above, by rowid. The pending entry names the folder by id,
    // with the kind Delete, and belongs to the same save.
    if (!m_rows.erase(found->rowId, &error) ||
        !WriteFinisher::recordPending(m_context, sync, FolderListCD::entityName, folder.id,
                                      PendingKind::Delete, &error) ||
        !m_context.save(&error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::finish(
        sync, [this, id = folder.id] { emit foldersRemoved({id}); }, WriteFinisher::sender(m_cloudStore),
        std::move(completion));
}

void FolderLSManager::takeInDelivered(const FolderModel& folder, bool overwrite,
                                      core::Completion<bool> completion) {
    std::optional<FolderListCD> found;
    core::Error error;
    if (!m_rows.findFirst(folder.id, &found, &error))
        return WriteFinisher::failLater(error, completion);
    if (!found) {
        if (!FolderListCD::fromRecord(folder).insert(m_context, &error) || !m_context.save(&error))
            return WriteFinisher::failLater(error, completion);
        // Passing false and an empty sender keeps a folder that came from the cloud from being
        // sent back to it.
        return WriteFinisher::finish(
            false, [this, id = folder.id] { emit foldersAdded({id}); }, {}, std::move(completion));
    }
    // Only the names are compared: a delivered folder that differs just in its date leaves the
    // stored row, and its date, as they are.
    const bool differs = found->toRecord().name != folder.name;
    if (!differs || !overwrite)
        return WriteFinisher::succeedLater(!differs, completion);
    if (!replace(*found, folder, false, &error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::finish(
        false, [this, id = folder.id] { emit foldersChanged({id}); }, {}, std::move(completion));
}

} // namespace tivra::data

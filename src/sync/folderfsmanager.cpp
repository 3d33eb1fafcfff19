/*
 * Joins the folder repository to the cloud record store that keeps folder documents. The
 * constructor hands the store its settings: the collection, the entity name, the sealed field, the
 * log names, the reserved ids and two callbacks made from a RepositoryBinding. When a document is
 * applied, its fields become a folder through folderFrom, and the repository then takes that
 * folder in or deletes it. One shared instance owns the store.
 */
#include "sync/folderfsmanager.h"

#include "data/folderlistcd.h"
#include "data/folderlsmanager.h"
#include "sync/repositorybinding.h"

namespace tivra::sync {

using core::Completion;
using data::FolderModel;

namespace {
RepositoryBinding<FolderModel> folderRepository() {
    // The repository is looked up on each call, so building the binding, and with it this store,
    // does not call FolderLSManager::shared().
    auto repository = []() -> data::FolderLSManager& { return data::FolderLSManager::shared(); };
    return {
        [repository](const QString& id, auto done) { repository().fetchFolder(id, std::move(done)); },
        [repository](const FolderModel& folder, bool overwrite, Completion<bool> done) {
            repository().takeInDelivered(folder, overwrite, std::move(done));
        },
        [repository](const FolderModel& folder, Completion<bool> done) {
            repository().deleteFolder(folder, std::move(done), false);
        },
        [repository] { return repository().cloudSync(); },
        &FolderFSManager::folderFrom,
    };
}
} // namespace

FolderFSManager& FolderFSManager::shared() {
    // Never deleted, so it stays valid while static objects are destroyed at exit.
    static FolderFSManager* store = new FolderFSManager;
    return *store;
}

FolderFSManager::FolderFSManager()
    : m_store({collectionName,
               data::FolderListCD::entityName,
               {QStringLiteral("name")},
               QStringLiteral("FolderFSManager"),
               QStringLiteral("FolderFSManager >>> Folder Observer >>> Error >> "),
               QStringLiteral("FolderFSManager"),
               folderRepository().localFetch(),
               folderRepository().applier(),
               reservedIds()}) {}

const QStringList& FolderFSManager::reservedIds() {
    static const QStringList ids{data::quickNotesFolderId, data::createFolderMarker,
                                 data::recentlyDeletedFolderId};
    return ids;
}

FolderModel FolderFSManager::folderFrom(const firestore::DocumentData& fields) {
    FolderModel folder;
    folder.id = fields.value(QStringLiteral("id")).toString();
    folder.userId = fields.value(QStringLiteral("userId")).toString();
    folder.name = fields.value(QStringLiteral("name")).toString();
    folder.createdDate = fields.value(QStringLiteral("createdDate")).toString();
    return folder;
}

} // namespace tivra::sync

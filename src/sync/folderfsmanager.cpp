#include "sync/folderfsmanager.h"

#include "core/notificationcenter.h"
#include "data/folderlistcd.h"
#include "data/folderlsmanager.h"
#include "sync/repositorybinding.h"

namespace tivra::sync {

using core::Completion;
using data::FolderModel;

namespace {
RepositoryBinding<FolderModel> folderRepository() {
    auto repository = []() -> data::FolderLSManager& { return data::FolderLSManager::shared(); };
    return {
        [repository](const QString& id, auto done) { repository().fetchFolder(id, std::move(done)); },
        [repository](const FolderModel& folder, Completion<bool> done) {
            repository().addFolder(folder, false, std::move(done));
        },
        [repository](const FolderModel& folder, Completion<bool> done) {
            repository().updateFolder(folder, false, std::move(done));
        },
        [repository](const FolderModel& folder, Completion<bool> done) {
            repository().deleteFolder(folder, std::move(done), false);
        },
        [](const FolderModel& stored, const FolderModel& delivered) { return stored.name != delivered.name; },
        [repository] { return repository().cloudSync(); },
        &FolderFSManager::folderFrom,
        core::Notification::newFolderAdded,
        core::Notification::folderModified,
        core::Notification::folderRemoved,
    };
}
} // namespace

FolderFSManager& FolderFSManager::shared() {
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
               folderRepository().confirmer(),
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

#include "sync/folderfsmanager.h"

namespace tivra::sync {

FolderFSManager& FolderFSManager::shared() {
    static FolderFSManager* store = new FolderFSManager;
    return *store;
}

void FolderFSManager::startListening() {
    // No cloud client in this build yet: nothing to listen to.
}

} // namespace tivra::sync

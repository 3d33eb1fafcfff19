#pragma once

namespace tivra::data {

/// The cloud folder store as the folder repository sees it. The cloud layer implements it and
/// registers its instance with `FolderLSManager::setCloudStore`. Called on the main thread.
class FolderCloudStore {
public:
    virtual ~FolderCloudStore() = default;
    /// Local changes have been recorded as pending (`PendingChanges`): sends what the cloud has
    /// not acknowledged yet, when cloud sync is on and a token is at hand. Returns at once.
    virtual void sendPendingChanges() = 0;
};

} // namespace tivra::data

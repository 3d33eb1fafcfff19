#pragma once

namespace tivra::data {

/// The cloud note store as the note repository sees it. The cloud layer implements it and
/// registers its instance with `NotesLSManager::setCloudStore`. Called on the main thread.
class NoteCloudStore {
public:
    virtual ~NoteCloudStore() = default;
    /// Local changes have been recorded as pending (`PendingChanges`): sends what the cloud has
    /// not acknowledged yet, when cloud sync is on and a token is at hand. Returns at once.
    virtual void sendPendingChanges() = 0;
};

} // namespace tivra::data

#include "sync/notesfsmanager.h"

namespace tivra::sync {

NotesFSManager& NotesFSManager::shared() {
    static NotesFSManager* store = new NotesFSManager;
    return *store;
}

void NotesFSManager::startListening() {
    // No cloud client in this build yet: nothing to listen to.
}

} // namespace tivra::sync

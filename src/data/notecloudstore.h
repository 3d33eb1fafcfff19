#pragma once

#include "data/pendingchanges.h"

namespace tivra::data {

/// The cloud note store as the note repository sees it. The cloud layer implements it and
/// registers its instance with `NotesLSManager::setCloudStore`. Called on the main thread.
class NoteCloudStore {
public:
    virtual ~NoteCloudStore() = default;
    /// Local changes have been recorded as pending (`PendingChanges`): sends what the cloud has
    /// not acknowledged yet, when cloud sync is on and a token is at hand. Returns at once.
    virtual void sendPendingChanges() = 0;
    /// The store's writer has just saved a change of a note and recorded it as pending; `change`
    /// is that mark, carrying the record as stored (`record`; none with cloud sync off). Sends as
    /// `sendPendingChanges`, that change with the record it carries, unless the note changed
    /// again since.
    virtual void sendRecorded(const PendingChange& change) {
        Q_UNUSED(change);
        sendPendingChanges();
    }
};

} // namespace tivra::data

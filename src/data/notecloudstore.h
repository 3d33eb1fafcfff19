#pragma once

#include "data/note.h"
#include "data/result.h"

#include <QString>

namespace tivra::data {

/// The cloud note store as the note repository sees it. The cloud layer implements it and
/// registers its instance with `NotesLSManager::setCloudStore`. Each call reports to its
/// completion exactly once, on the main thread.
class NoteCloudStore {
public:
    virtual ~NoteCloudStore() = default;
    /// Writes a new note document for the whole record.
    virtual void addDocument(const Note& note, Completion<bool> completion) = 0;
    /// Updates the note document of `note.id` with the record's title and content.
    virtual void updateDocument(const Note& note, Completion<bool> completion) = 0;
    /// Deletes the note document of `id`; a success carrying false when there was none.
    virtual void deleteDocument(const QString& id, Completion<bool> completion) = 0;
};

} // namespace tivra::data

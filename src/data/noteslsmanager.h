#pragma once

#include "core/error.h"
#include "data/note.h"

#include <QList>

#include <functional>
#include <optional>

namespace tivra::data {

/// Stand-in note repository: the local path only (no cloud hand-off), enough for the home screen
/// to add, update and delete notes. The repositories branch replaces this file pair.
class NotesLSManager final {
public:
    using BoolCompletion = std::function<void(bool, std::optional<core::Error>)>;

    /// The shared repository, created on first use.
    static NotesLSManager& shared();

    /// Stores a note unless its id is already stored; posts "newNoteAdded".
    void addNote(const Note& note, bool sync, BoolCompletion completion);
    /// Replaces the stored content of the note with that id; posts "noteModified".
    void updateNoteContent(const Note& note, bool sync, BoolCompletion completion);
    /// Deletes the note with that id (error "NotesLSManager", code 1, when none); posts "noteRemoved".
    void deleteNote(const Note& note, BoolCompletion completion, bool sync);

private:
    NotesLSManager() = default;
};

} // namespace tivra::data

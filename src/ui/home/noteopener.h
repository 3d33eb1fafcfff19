#pragma once

#include "data/note.h"
#include "data/notelistitem.h"

#include <optional>

namespace tivra::ui::home {

/// Turns a note picked from a list (which holds no contents) into the note the editor opens.
class NoteOpener final {
public:
    /// The item's note as stored now, content included; the item with empty content when the
    /// note is no longer stored. None when the store cannot be read (logged): the note is then not
    /// opened, so an empty editor can never be saved over its content.
    static std::optional<data::Note> note(const data::NoteListItem& item);
    /// The note `id` as kept in Recently Deleted, content included; none when it is not there
    /// any more or the store cannot be read (logged).
    static std::optional<data::Note> deletedNote(const QString& id);
};

} // namespace tivra::ui::home

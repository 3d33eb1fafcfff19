#pragma once

#include "data/note.h"

#include <QString>

#include <functional>
#include <optional>

namespace tivra::app {
class StateValue;
}

namespace tivra::ui::home {

/// The home screen's note operations, in one place: building a new note from a typed name, and
/// handing creations, write-backs and deletions to the note repository as the user's own
/// changes (`sync` set). Each call is queued on the main thread the way repository work is
/// submitted, and reports back there. Failures are written to the log; note text never is.
class NoteActions final {
public:
    /// Receives true when the repository reported success (whatever Boolean the success carries).
    using Done = std::function<void(bool succeeded)>;

    /// The note a typed name becomes: a new upper-case UUID, the name cut to its first 50
    /// characters, the current UTC time, empty content, the selected folder's id or
    /// "quick_notes" when none is selected, and `userId` as owner.
    static data::Note makeNote(const QString& name, const QString& selectedFolderId, const QString& userId);

    /// Receives the note as it was stored, or none when storing it failed.
    using Made = std::function<void(const std::optional<data::Note>& stored)>;

    /// Stores a new note (`addNote`). A note is never filed in a folder that is not stored: when
    /// its folder is gone by the time it is stored (deleted here or by the cloud), it is filed in
    /// Quick Notes instead, and `made` receives it so.
    static void create(const data::Note& note, Made made);
    /// As above, telling only whether the note was stored.
    static void create(const data::Note& note, Done done);
    /// Writes the content of a note the user left back to the store (`updateNoteContent`);
    /// the outcome is only logged.
    static void writeBack(const data::Note& note);
    /// Deletes a note by its id (`deleteNote`); it goes to Recently Deleted.
    static void remove(const data::Note& note, Done done);
    /// Restores the note `id` from Recently Deleted (`restoreNote`); `done` gets it as stored, or
    /// none when that failed.
    static void restore(const QString& id, std::function<void(const std::optional<data::Note>&)> done);
    /// Removes the note `id` from Recently Deleted for good.
    static void deleteNow(const QString& id, Done done);
    /// Restores the note `id` and shows it where it went: its folder (or Quick Notes) selected in
    /// `state`, the note open in the editor.
    static void restoreAndShow(app::StateValue& state, const QString& id);
    /// Removes the note `id` from Recently Deleted for good and closes it if it is open.
    static void deleteNowAndClear(app::StateValue& state, const QString& id);
};

} // namespace tivra::ui::home

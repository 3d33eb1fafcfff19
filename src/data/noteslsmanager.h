#pragma once

#include "core/error.h"
#include "data/note.h"

#include <functional>
#include <optional>

namespace tivra::data {

/// Temporary stand-in for the note repository: only the content update the editor needs.
/// The full repository replaces this file pair.
class NotesLSManager final {
public:
    using BoolCompletion = std::function<void(bool value, std::optional<core::Error> error)>;

    /// The shared repository, created on first use.
    static NotesLSManager& shared();

    /// Writes the record's `content` into the stored note with the same `id`, saves, posts
    /// "noteModified" and completes with true on the main thread; a failure completes with the error.
    void updateNoteContent(const Note& note, bool sync, BoolCompletion completion);

private:
    NotesLSManager() = default;
};

} // namespace tivra::data

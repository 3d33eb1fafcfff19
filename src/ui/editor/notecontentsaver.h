#pragma once

#include "core/error.h"
#include "data/note.h"

#include <QObject>

namespace tivra::ui::editor {

/// Saves the editor's note through the note repository, one save per call, in call order.
/// This is the one place the editor writes to the store.
class NoteContentSaver final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Queues a save of a copy of `note` (its content, with `sync` set) on the store's context.
    void save(const data::Note& note);

signals:
    /// A save finished; the note is the copy that was saved.
    void saveCompleted(const tivra::data::Note& note);
    /// A save failed; the edited text stays in the editor and the next change saves it again.
    void saveFailed(const tivra::data::Note& note, const tivra::core::Error& error);
};

} // namespace tivra::ui::editor

#include "ui/editor/notecontentsaver.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "data/noteslsmanager.h"

#include <QPointer>

namespace tivra::ui::editor {

void NoteContentSaver::save(const data::Note& note) {
    QPointer<NoteContentSaver> self(this);
    // The copy is taken now, so a later edit cannot change a save that is already queued.
    core::performOnMain([self, note] {
        data::NotesLSManager::shared().updateNoteContent(
            note, true, [self, note](const core::Result<bool>& result) {
                if (!result.isSuccess()) {
                    core::Log::write(core::Log::Level::Warning, QStringLiteral("Error saving note: ") +
                                                                    result.error().localizedDescription());
                    if (self)
                        emit self->saveFailed(note, result.error());
                    return;
                }
                core::Log::line(QStringLiteral("Note saved successfully"));
                if (self)
                    emit self->saveCompleted(note);
            });
    });
}

} // namespace tivra::ui::editor

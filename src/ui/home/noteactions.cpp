#include "ui/home/noteactions.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "data/foldermodel.h"
#include "data/newrecord.h"
#include "data/noteslsmanager.h"

namespace tivra::ui::home {
namespace {

const QString component = QStringLiteral("HomeView");

/// A repository completion that logs a failure and hands the outcome on.
data::Completion<bool> reporting(const QString& operation, NoteActions::Done done) {
    return [operation, done = std::move(done)](const data::Result<bool>& result) {
        if (!result.isSuccess())
            core::Log::warning(component, operation + QStringLiteral(" >>> Error >> ") +
                                              result.error().localizedDescription());
        else if (!result.value())
            core::Log::line(component, operation + QStringLiteral(" >>> no cloud document"));
        // A success carrying false (the cloud had no document) still changed the local store.
        if (done)
            done(result.isSuccess());
    };
}

} // namespace

data::Note NoteActions::makeNote(const QString& name, const QString& selectedFolderId, const QString& userId) {
    data::Note note;
    note.id = data::NewRecord::identifier();
    note.title = data::NewRecord::cutTitle(name);
    note.createdDate = data::NewRecord::noteDate();
    note.content = QString();
    note.folderId = selectedFolderId.isEmpty() ? data::quickNotesFolderId : selectedFolderId;
    note.userId = userId;
    return note;
}

void NoteActions::create(const data::Note& note, Done done) {
    core::performOnMain([note, done = std::move(done)]() mutable {
        data::NotesLSManager::shared().addNote(note, true, reporting(QStringLiteral("Add Note"), std::move(done)));
    });
}

void NoteActions::writeBack(const data::Note& note) {
    core::performOnMain([note] {
        data::NotesLSManager::shared().updateNoteContent(
            note, true, reporting(QStringLiteral("Update Note"), [](bool succeeded) {
                if (succeeded)
                    core::Log::line(component, QStringLiteral("Update Note >>> Success"));
            }));
    });
}

void NoteActions::remove(const data::Note& note, Done done) {
    core::performOnMain([note, done = std::move(done)]() mutable {
        data::NotesLSManager::shared().deleteNote(note, reporting(QStringLiteral("Delete Note"), std::move(done)),
                                                  true);
    });
}

} // namespace tivra::ui::home

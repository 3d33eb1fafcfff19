/*
 * Submits the home screen's note changes to the note store and to Recently Deleted, and turns each
 * outcome into log lines, a save status and a callback. Store work is queued with performOnMain
 * and captures notes and ids by value, so the caller's own copies may be gone when it runs.
 * Creating, writing back and both kinds of deletion share one completion builder, while restoring
 * handles its result itself. The two operations that take the shared state build on restore and
 * deleteNow and touch the state only after success, so a failure leaves the selection as it was.
 */
#include "ui/home/noteactions.h"

#include "app/notelibrary.h"
#include "app/savestatus.h"
#include "app/statevalue.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/foldermodel.h"
#include "data/newrecord.h"
#include "data/noteslsmanager.h"
#include "data/recentlydeleted.h"
#include "ui/home/logcategories.h"

namespace tivra::ui::home {
namespace {

const QString component = QStringLiteral("HomeView");

/// A repository completion that logs a failure, shows it to the user as the failure of `what`,
/// and hands the outcome on.
core::Completion<bool> reporting(const QString& operation, const QString& what, NoteActions::Done done) {
    // The strings are copied into the completion because it can run after the caller's references
    // have ended. The operation text goes to the log, what goes to the save status.
    return [operation, what, done = std::move(done)](const core::Result<bool>& result) {
        if (!result.isSuccess()) {
            core::Log::warning(lcHome(), component,
                               operation + QStringLiteral(" >>> Error >> ") +
                                   result.error().localizedDescription());
            app::SaveStatus::shared().actionFailed(what, result.error());
        } else {
            app::SaveStatus::shared().actionSucceeded();
        }
        // The value is read only behind the success test. A success carrying false therefore adds
        // a log line but still passes true to done.
        if (result.isSuccess() && !result.value())
            core::Log::line(lcHome(), component, operation + QStringLiteral(" >>> no cloud document"));
        // A success carrying false (the cloud had no document) still changed the local store.
        if (done)
            done(result.isSuccess());
    };
}

} // namespace

// Only builds the value: nothing is stored until it is handed to create. An empty folder id
// becomes quickNotesFolderId, which create files without any look-up.
data::Note NoteActions::makeNote(const QString& name, const QString& selectedFolderId,
                                 const QString& userId) {
    data::Note note;
    note.id = data::NewRecord::identifier();
    note.title = data::NewRecord::cutTitle(name);
    note.createdDate = data::NewRecord::noteDate();
    note.content = QString();
    note.folderId = selectedFolderId.isEmpty() ? data::quickNotesFolderId : selectedFolderId;
    note.userId = userId;
    return note;
}

// Runs in three steps: queue on the main thread, settle the folder, store. The callback is moved
// along from step to step and finally gets the filed copy, whose folderId may differ from that of
// the note passed in, so callers should go on with the copy they receive.
void NoteActions::create(const data::Note& note, Made made) {
    // Shared by the direct path and the look-up path. It captures nothing, so copying it into the
    // queued closures leaves no reference to this function's finished frame.
    const auto store = [](const data::Note& filed, Made made) {
        data::NotesLSManager::shared().addNote(
            filed, true,
            reporting(QStringLiteral("Add Note"), QObject::tr("The new note"),
                      [filed, made = std::move(made)](bool succeeded) {
                          // The wrapper handed to reporting is never empty itself, so an absent
                          // made has to be caught here.
                          if (made)
                              made(succeeded ? std::optional<data::Note>(filed) : std::nullopt);
                      }));
    };
    // The closure is mutable so that made can be moved out of it, which makes it good for a single
    // run.
    core::performOnMain([note, made = std::move(made), store]() mutable {
        if (note.folderId == data::quickNotesFolderId)
            return store(note, std::move(made));
        // The folder is looked up in the store itself, where folders are written in order on this
        // thread: the view's selection may still show a folder deleted a moment ago.
        data::FolderLSManager::shared().fetchFolder(
            note.folderId, [note, made = std::move(made),
                            store](const core::Result<std::optional<data::FolderModel>>& found) mutable {
                data::Note filed = note;
                // Success guards the reading of value(), and an empty optional inside a success is
                // the store's answer that no such folder exists. Only that answer changes where
                // the note is filed.
                if (found.isSuccess() && !found.value()) {
                    core::Log::line(lcHome(), component,
                                    QStringLiteral("Add Note >>> its folder is gone: filed in Quick Notes"));
                    filed.folderId = data::quickNotesFolderId;
                }
                // A failed look-up leaves the folder as chosen: the note still shows (in Quick
                // Notes, should the folder not be stored).
                store(filed, std::move(made));
            });
    });
}

// Adapts the Boolean callback to the overload above, so both forms share the same folder check and
// error reporting. The explicit Made selects that overload.
void NoteActions::create(const data::Note& note, Done done) {
    create(note, Made([done = std::move(done)](const std::optional<data::Note>& stored) {
               if (done)
                   done(stored.has_value());
           }));
}

// The note is captured by value, so the editor may move on to another note before the queued write
// runs.
void NoteActions::writeBack(const data::Note& note) {
    core::performOnMain([note] {
        data::NotesLSManager::shared().updateNoteContent(
            note, true,
            reporting(QStringLiteral("Update Note"), QObject::tr("The note's change"), [](bool succeeded) {
                if (succeeded)
                    core::Log::line(lcHome(), component, QStringLiteral("Update Note >>> Success"));
            }));
    });
}

void NoteActions::remove(const data::Note& note, Done done) {
    core::performOnMain([note, done = std::move(done)]() mutable {
        data::NotesLSManager::shared().deleteNote(note,
                                                  reporting(QStringLiteral("Delete Note"),
                                                            QObject::tr("The deletion of the note"),
                                                            std::move(done)),
                                                  true);
    });
}

void NoteActions::restore(const QString& id, std::function<void(const std::optional<data::Note>&)> done) {
    core::performOnMain([id, done = std::move(done)] {
        data::NotesLSManager::shared().restoreNote(id, true, [done](const core::Result<data::Note>& result) {
            if (!result.isSuccess()) {
                core::Log::warning(lcHome(), component,
                                   QStringLiteral("Restore Note >>> Error >> ") +
                                       result.error().localizedDescription());
                app::SaveStatus::shared().actionFailed(QObject::tr("The restored note"), result.error());
            }
            if (done)
                done(result.isSuccess() ? std::optional<data::Note>(result.value()) : std::nullopt);
        });
    });
}

// An empty done is acceptable here and in remove, because reporting tests it before calling.
void NoteActions::deleteNow(const QString& id, Done done) {
    core::performOnMain([id, done = std::move(done)]() mutable {
        data::RecentlyDeleted::shared().deleteNow(id, reporting(QStringLiteral("Delete Note Now"),
                                                                QObject::tr("The deletion of the note"),
                                                                std::move(done)));
    });
}

// The state is held by reference until the queued restore completes, so it must still be alive
// then.
void NoteActions::restoreAndShow(app::StateValue& state, const QString& id) {
    restore(id, [&state](const std::optional<data::Note>& note) {
        if (!note)
            return;
        // Quick Notes is the starting value, so a note whose folder is not listed still has a
        // place to be shown. With folderId "a" and folders "b" and "c", the loop ends without a
        // match and Quick Notes stays.
        data::FolderModel folder = data::FolderModel::quickNotes(core::Settings::shared().userID());
        for (const data::FolderModel& candidate : state.library().folderList()) {
            if (candidate.id == note->folderId) {
                folder = candidate;
                break;
            }
        }
        // The folder is set before the note: NoteListModel rebuilds its rows on
        // selectedFolderChanged and looks for the current note among them on
        // currentSelectedNoteChanged.
        state.setFolderSelected(folder.id);
        state.setSelectedFolder(folder);
        state.setSelectedNotes(*note);
        state.setCurrentSelectedNote(note->id);
    });
}

void NoteActions::deleteNowAndClear(app::StateValue& state, const QString& id) {
    deleteNow(id, [&state, id](bool succeeded) {
        // The selection is tested when the deletion completes, not when it was asked for, since
        // the user may have opened another note in between.
        if (succeeded && state.selectedNoteDeleted() && state.selectedNotes().id == id)
            state.setSelectedNotes(data::Note());
    });
}

} // namespace tivra::ui::home

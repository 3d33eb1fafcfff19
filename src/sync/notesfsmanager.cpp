#include "sync/notesfsmanager.h"

#include "data/foldermodel.h"
#include "data/htmlsanitizer.h"
#include "data/newrecord.h"
#include "data/notelistcd.h"
#include "data/noteslsmanager.h"
#include "sync/repositorybinding.h"

namespace tivra::sync {

using core::Completion;
using data::Note;

namespace {
/// A note's title is never taken over from a document: only its content.
RepositoryBinding<Note> noteRepository() {
    auto repository = []() -> data::NotesLSManager& { return data::NotesLSManager::shared(); };
    return {
        [repository](const QString& id, auto done) { repository().fetchNote(id, std::move(done)); },
        [repository](const Note& note, bool overwrite, Completion<bool> done) {
            repository().takeInDelivered(note, overwrite, std::move(done));
        },
        [repository](const Note& note, Completion<bool> done) {
            repository().deleteNote(note, std::move(done), false);
        },
        [repository] { return repository().cloudSync(); },
        &NotesFSManager::noteFrom,
    };
}
} // namespace

NotesFSManager& NotesFSManager::shared() {
    static NotesFSManager* store = new NotesFSManager;
    return *store;
}

NotesFSManager::NotesFSManager()
    : m_store({collectionName,
               data::NoteListCD::entityName,
               {QStringLiteral("title"), QStringLiteral("content")},
               QStringLiteral("NotesFSManager"),
               QStringLiteral("NoteFSManager >>> Note Observer >>> Error >> "),
               QStringLiteral("NoteFSManager"),
               noteRepository().localFetch(),
               noteRepository().applier(),
               {},
               &NotesFSManager::readyFields}) {}

QString NotesFSManager::readyFields(firestore::DocumentData& fields) {
    const QString content = QStringLiteral("content");
    const core::Result<QString> clean = data::HtmlSanitizer::sanitize(fields.value(content).toString());
    if (!clean.isSuccess())
        return QStringLiteral("its \"content\" is refused: %1").arg(clean.error().localizedDescription());
    fields.insert(content, clean.value());
    return {};
}

Note NotesFSManager::noteFrom(const firestore::DocumentData& fields) {
    Note note;
    note.id = fields.value(QStringLiteral("id")).toString();
    // A title from elsewhere follows the rule a typed one does (at most 50 characters, and a bound
    // on their code units): the note is kept, what is past the bound is not.
    note.title = data::NewRecord::cutTitle(fields.value(QStringLiteral("title")).toString());
    note.createdDate = fields.value(QStringLiteral("createdDate")).toString();
    // The content was sanitized by readyFields on the worker that opened the document.
    note.content = fields.value(QStringLiteral("content")).toString();
    // A note without a folder (the field missing, not a text, or blank) is a Quick Note. One whose
    // folder is not stored here keeps that folder: it shows in Quick Notes until the folder comes.
    note.folderId = fields.value(QStringLiteral("folderId")).toString();
    if (note.folderId.trimmed().isEmpty())
        note.folderId = data::quickNotesFolderId;
    note.userId = fields.value(QStringLiteral("userId")).toString();
    return note;
}

} // namespace tivra::sync

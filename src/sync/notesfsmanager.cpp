#include "sync/notesfsmanager.h"

#include "core/mainqueue.h"
#include "core/notificationcenter.h"
#include "core/settings.h"
#include "data/htmlsanitizer.h"
#include "data/noteslsmanager.h"
#include "sync/cloudwrite.h"
#include "sync/sealedtext.h"

namespace tivra::sync {

using data::Completion;
using data::Note;
using data::Result;
using firestore::DocumentChange;

NotesFSManager& NotesFSManager::shared() {
    static NotesFSManager* store = new NotesFSManager;
    return *store;
}

NotesFSManager::NotesFSManager()
    : m_collection(collectionName),
      m_feed(QStringLiteral("NoteFSManager >>> Note Observer >>> Error >> "), addErrorDomain,
             [this](const DocumentChange& change, const QString& password) -> OrderedPipeline::Step {
                 bool contentOpened = false;
                 const Note note = noteFrom(change.document, password, &contentOpened);
                 // This machine's own writes not yet acknowledged are in the local store already,
                 // possibly with later changes: their data never replaces what is stored.
                 const bool mayReplace = contentOpened && !change.document.hasPendingWrites();
                 return [this, type = change.type, note, mayReplace](std::function<void()> done) {
                     apply(type, note, mayReplace, done);
                 };
             }) {
    connect(&m_collection, &CloudCollection::pendingWritesChanged, this, &NotesFSManager::pendingWritesChanged);
    connect(&m_collection, &CloudCollection::writeQueued, this, &NotesFSManager::writeQueued);
    connect(&m_feed, &CloudChangeFeed::snapshotApplied, this, &NotesFSManager::snapshotApplied);
    connect(&m_feed, &CloudChangeFeed::listenerFailed, this, &NotesFSManager::listenerFailed);
}

firestore::DocumentData NotesFSManager::documentData(const Note& sealedNote) {
    return CloudWrite::toDocumentData(sealedNote.encoded());
}

Note NotesFSManager::noteFrom(const firestore::DocumentSnapshot& document, const QString& password,
                              bool* contentOpened) {
    Note note;
    const SealedText::Opened content = SealedText::open(document.stringValue(QStringLiteral("content")), password);
    // The one place note HTML enters from the cloud: another machine's editor made it, or anyone
    // holding the account's uid did, so it is sanitized like any HTML from outside the editor.
    note.content = data::HtmlSanitizer::sanitize(content.text);
    if (contentOpened)
        *contentOpened = content.ok();
    note.title = SealedText::open(document.stringValue(QStringLiteral("title")), password).text;
    note.id = document.stringValue(QStringLiteral("id"));
    note.createdDate = document.stringValue(QStringLiteral("createdDate"));
    note.folderId = document.stringValue(QStringLiteral("folderId"));
    note.userId = document.stringValue(QStringLiteral("userId"));
    return note;
}

void NotesFSManager::write(const Note& note, const QString& domain,
                           std::function<void(const firestore::DocumentData&)> send, Completion<bool> completion) {
    const QString password = core::Settings::shared().userID();
    if (password.isEmpty())
        return CloudWrite::refuseWithoutUser(domain, completion);
    m_writes.enqueue([note, domain, password, send, completion]() -> OrderedPipeline::Step {
        const SealedText::Sealed content = SealedText::seal(note.content, password);
        const SealedText::Sealed title = SealedText::seal(note.title, password);
        return [note, domain, content, title, send, completion](std::function<void()> done) {
            if (!content.ok() || !title.ok()) {
                const SealError reason = content.ok() ? *title.error : *content.error;
                CloudWrite::reportUnbuildable(domain, SealedText::describe(reason), completion);
            } else {
                Note sealed = note;
                sealed.content = content.text;
                sealed.title = title.text;
                send(documentData(sealed));
            }
            done();
        };
    });
}

void NotesFSManager::addDocument(const Note& note, Completion<bool> completion) {
    write(note, addErrorDomain,
          [this, completion](const firestore::DocumentData& data) { m_collection.add(data, completion); }, completion);
}

void NotesFSManager::updateDocument(const Note& note, Completion<bool> completion) {
    const QString userId = core::Settings::shared().userID();
    write(note, errorDomain,
          [this, id = note.id, userId, completion](const firestore::DocumentData& data) {
              m_collection.updateFirst(id, userId, data, core::Error::component(errorDomain), completion);
          },
          completion);
}

void NotesFSManager::deleteDocument(const QString& id, Completion<bool> completion) {
    const QString userId = core::Settings::shared().userID();
    if (userId.isEmpty())
        return CloudWrite::refuseWithoutUser(errorDomain, completion);
    // Behind the writes still being sealed, so that a delete never overtakes them.
    m_writes.enqueueStep([this, id, userId, completion](std::function<void()> done) {
        m_collection.deleteFirst(id, userId, completion);
        done();
    });
}

void NotesFSManager::startListening() {
    m_feed.start(m_collection);
}

void NotesFSManager::apply(DocumentChange::Type type, const Note& note, bool mayReplace,
                           std::function<void()> done) {
    data::NotesLSManager& repository = data::NotesLSManager::shared();
    auto notify = [done](const QString& name) { return CloudChangeFeed::notifyThen(name, done); };
    // The repository's work runs as a block on its context's queue, like every other caller's.
    core::performOnMain([&repository, type, note, mayReplace, notify] {
        switch (type) {
        case DocumentChange::Type::Added:
            // A listener's first delivery lists every document as added, also those this machine
            // already holds: one whose content was edited elsewhere while this machine was not
            // listening takes the cloud's content, as a modification would. Only with cloud sync
            // on (local edits then go to the cloud too) and only when the content could be
            // opened; notes missing from the cloud are kept, they may never have been uploaded.
            repository.fetchNote(note.id, [&repository, note, mayReplace, notify](
                                              const Result<std::optional<Note>>& stored) {
                const bool changedElsewhere = stored.isSuccess() && stored.value() && mayReplace &&
                                              repository.cloudSync() && stored.value()->content != note.content;
                core::performOnMain([&repository, note, notify, changedElsewhere] {
                    if (changedElsewhere)
                        repository.updateNoteContent(note, false, notify(core::Notification::noteModified));
                    else
                        repository.addNote(note, false, notify(core::Notification::newNoteAdded));
                });
            });
            break;
        case DocumentChange::Type::Modified:
            repository.updateNoteContent(note, false, notify(core::Notification::noteModified));
            break;
        case DocumentChange::Type::Removed:
            repository.deleteNote(note, notify(core::Notification::noteRemoved), false);
            break;
        }
    });
}

} // namespace tivra::sync

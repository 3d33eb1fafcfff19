#pragma once

#include "data/note.h"
#include "data/notecloudstore.h"
#include "sync/cloudrecordstore.h"

namespace tivra::sync {

/// The note cloud store: keeps one document per note in "NotesCollection" ("id", "title" and
/// "content" sealed with the `userID` setting, "createdDate", "folderId", "userId"), sends the note
/// repository's pending changes there and feeds the user's documents back into the repository
/// (see CloudRecordStore).
class NotesFSManager final : public data::NoteCloudStore {
public:
    /// The collection of note documents.
    static inline const QString collectionName = QStringLiteral("NotesCollection");
    /// Names this store in the log.
    static inline const QString errorDomain = QStringLiteral("NotesFSManager");

    /// The shared store, created on first use.
    static NotesFSManager& shared();

    void sendPendingChanges() override { m_store.sendPendingChanges(); }
    void sendRecorded(const data::PendingChange& change) override { m_store.sendRecorded(change); }
    /// Installs the live listener on the documents of the `userID` setting (once a token is set).
    void startListening() { m_store.startListening(); }
    /// Removes the live listener and stops sending for the rest of the process; changes it
    /// delivered and not yet applied are dropped.
    void stopListening() { m_store.stop(); }
    /// The cloud side: sending, listening, and their signals.
    CloudRecordStore& cloud() { return m_store; }
    /// True once the listener's first delivery has been handed to the repository in full.
    bool firstSnapshotApplied() const { return m_store.firstSnapshotApplied(); }

    /// Readies a document's opened fields for `noteFrom`: its note HTML, made by another
    /// machine's editor or by anyone holding the account, sanitized like any HTML from outside
    /// the editor. Tells why the document is refused when the sanitizer refuses the HTML (empty:
    /// ready). Pure; any thread.
    static QString readyFields(firestore::DocumentData& fields);
    /// The note of a document's fields, title and content already opened and readied
    /// (`readyFields`); missing fields read as empty text.
    static data::Note noteFrom(const firestore::DocumentData& fields);

private:
    NotesFSManager();

    CloudRecordStore m_store;
};

} // namespace tivra::sync

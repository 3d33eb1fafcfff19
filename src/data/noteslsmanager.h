#pragma once

#include "core/error.h"
#include "core/result.h"
#include "data/entityrows.h"
#include "data/note.h"
#include "data/notechanges.h"
#include "data/notecloudstore.h"
#include "data/notelistcd.h"
#include "data/storewriter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tivra::data {

class StoreContext;

/// The only way notes are read from or written to the local store. Every operation runs on the
/// main thread, inside a block queued with `core::performOnMain` (the store context's perform);
/// completions run on the main thread. A write saves at once and announces its change with one
/// signal, on the main thread, before its completion runs; a user's change (`sync` true) is
/// recorded as pending for the cloud in the same save, and the registered cloud store is asked to
/// send it.
class NotesLSManager final : public QObject {
    Q_OBJECT
public:
    /// The error domain of failures this repository raises itself (code 1).
    static inline const QString errorDomain = QStringLiteral("NotesLSManager");

    /// The shared repository over the local store's context, created on first use.
    static NotesLSManager& shared();

    /// Registers the cloud note store that sends the pending changes (not owned; null for none).
    void setCloudStore(NoteCloudStore* store) { m_cloudStore = store; }
    /// The registered cloud note store, or null.
    NoteCloudStore* cloudStore() const { return m_cloudStore; }
    /// The `cloudSyncActive` setting, read afresh.
    bool cloudSync() const;

    /// Every stored note of every folder, in store order (`userId` empty).
    void fetchAllNotes(core::Completion<QList<Note>> completion);
    /// What changed in the stored notes since the change-log sequence number `since`, whoever
    /// wrote the changes (this program, another process on the same store). Without `since`, or
    /// when the log no longer reaches back to it, every stored note with its rowid (`complete`).
    /// The notes come as list items: no content is read, except once for a note whose preview
    /// is not stored yet.
    void fetchNoteChanges(std::optional<qint64> since, core::Completion<NoteChanges> completion);
    /// `fetchNoteChanges` read on the store's writer thread, in order with the writes handed to
    /// it and over its connection (which has just written what changed), so that the main
    /// thread only takes the changes over. The completion runs on the main thread.
    void fetchNoteChangesOnWriter(std::optional<qint64> since, core::Completion<NoteChanges> completion);
    /// Reads every note stored in `context` now as the lists hold it (`complete`, in no particular
    /// order): for a reader on a connection of its own.
    static bool readAllStored(StoreContext& context, NoteChanges* changes, core::Error* error);
    /// Reads the notes stored in `context` now in the folder `folderId` alone, as the lists hold
    /// them (`complete` for that folder, in no particular order; no sequence number).
    static bool readFolderStored(StoreContext& context, const QString& folderId, NoteChanges* changes,
                                 core::Error* error);
    /// Reads how many notes each folder id holds in `context` now (a note without a folder counts
    /// under the empty id), without reading the notes.
    static bool readNoteCounts(StoreContext& context, QHash<QString, int>* counts, core::Error* error);
    /// The first stored note with `id`, or none, read after every change asked for before.
    void fetchNote(const QString& id, core::Completion<std::optional<Note>> completion);
    /// Reads the first stored note with `id` (or none) now, content included: what opening a
    /// listed note needs. False with `error` when the store fails.
    bool readNote(const QString& id, std::optional<Note>* note, core::Error* error) const;
    /// Reads the stored note of the rowid `rowId` (or none) now, content included.
    bool readNoteAt(qint64 rowId, std::optional<Note>* note, core::Error* error) const;
    /// Stores a new note. An `id` already stored completes at once with true and writes and announces
    /// nothing. Emits `notesAdded`; a note stored again leaves Recently Deleted (and
    /// `recentlyDeletedChanged` comes first).
    void addNote(const Note& note, bool sync, core::Completion<bool> completion);
    /// Writes the record's `content` over the stored note of `note.id`; nothing else of the stored
    /// note changes. An `id` not stored changes nothing and still succeeds. Emits `notesChanged`;
    /// the cloud gets the whole stored record. The write runs on the store's writer thread, in
    /// order with every other change; the completion comes once it is durable.
    void updateNoteContent(const Note& note, bool sync, core::Completion<bool> completion);
    /// `updateNoteContent` written and saved now on the main context, after every change handed to
    /// the writer, posting nothing: the last save of an application that is quitting. False
    /// with `error` when it failed (nothing of it is stored then).
    bool updateNoteContentNow(const Note& note, bool sync, core::Error* error);
    /// Deletes the stored note of `note.id` and keeps it in Recently Deleted, in the same save.
    /// An `id` not stored fails at once ("NotesLSManager", code 1). Emits `recentlyDeletedChanged`
    /// and `notesRemoved`.
    void deleteNote(const Note& note, core::Completion<bool> completion, bool sync);
    /// Takes the note `id` out of Recently Deleted and stores it again with its title, content,
    /// date and folder, or in Quick Notes when its folder is gone; the completion gets the note
    /// as stored. A user's restore (`sync` true) is sent to the cloud as the note's document.
    /// An id not in Recently Deleted fails at once ("RecentlyDeleted", code 1); one stored again
    /// meanwhile fails ("NotesLSManager", code 1). Emits `recentlyDeletedChanged` and `notesAdded`.
    void restoreNote(const QString& id, bool sync, core::Completion<Note> completion);
    /// Takes a note delivered from the cloud in (recording nothing as pending), in one job on the
    /// store's writer that looks the id up and writes: stores it when no note of its id is stored
    /// (emits `notesAdded`, as `addNote` does), writes its content over the stored one when that
    /// differs and `overwrite` is true (emits `notesChanged`), and leaves it otherwise (announcing
    /// nothing). Completes with whether the stored note now holds the delivered content.
    void takeInDelivered(const Note& note, bool overwrite, core::Completion<bool> completion);
    /// The notes, in store order, whose titles match `query` as `TitleTable` matches (the title
    /// lower-cased contains the query lower-cased; none for an empty query). Matching reads titles
    /// only, never contents.
    void searchNotes(const QString& query, core::Completion<QList<Note>> completion);

signals:
    /// Notes were stored (by id).
    void notesAdded(const QStringList& ids);
    /// Stored notes took a new content (by id).
    void notesChanged(const QStringList& ids);
    /// Stored notes were deleted (by id).
    void notesRemoved(const QStringList& ids);
    /// A note went into Recently Deleted or came out of it.
    void recentlyDeletedChanged();

private:
    explicit NotesLSManager(StoreContext& context)
        : m_context(context), m_rows(context, QStringLiteral("note")) {}
    bool readNoteChanges(std::optional<qint64> since, NoteChanges* changes, core::Error* error);
    bool readChangeLogBounds(qint64* last, qint64* first, core::Error* error) const;
    bool readEveryStored(NoteChanges* changes, core::Error* error);
    bool readChangedSince(qint64 since, NoteChanges* changes, core::Error* error);
    void completePreviews(QList<StoredNote>* notes);
    void completePreviews(QList<StoredNote>* notes, const QList<qsizetype>& positions);
    static bool storePreview(StoreContext& context, const QString& rowId, const QString& content,
                             core::Error* error);
    /// Hands `job`, a change of note `id`, to the store's writer; a user's change (`sync`) counts
    /// as pending for the cloud from now until the writer is done with it, then `done` runs.
    void writeNote(const QString& id, bool sync, StoreWriter::Job job, StoreWriter::Done done);
    /// Writes `content` over the note `id` (when stored, `found`). A user's change (`sync`) is
    /// recorded as pending; with `recorded` given, that change is read into it with the record
    /// as stored, for the cloud store.
    static bool writeContent(StoreContext& context, const QString& id, const QString& content, bool sync,
                             bool* found, PendingChange* recorded, core::Error* error);
    bool readByRowIds(const QList<qint64>& rowIds, QList<Note>* notes, core::Error* error) const;
    /// What storing a new note found.
    struct Added {
        bool alreadyStored = false;
        bool leftRecentlyDeleted = false;
    };
    bool insertNew(const Note& note, bool sync, Added* added, core::Error* error);

    StoreContext& m_context;
    EntityRows<NoteListCD> m_rows;
    NoteCloudStore* m_cloudStore = nullptr;
};

} // namespace tivra::data

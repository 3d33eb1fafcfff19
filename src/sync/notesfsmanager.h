#pragma once

#include "core/error.h"
#include "data/notecloudstore.h"
#include "sync/cloudchangefeed.h"
#include "sync/cloudcollection.h"
#include "sync/orderedpipeline.h"

#include <QObject>

namespace tivra::sync {

/// The note cloud store: keeps one document per note in "NotesCollection" ("id", "title" and
/// "content" sealed with the `userID` setting, "createdDate", "folderId", "userId") and feeds every
/// change of the user's documents back into the note repository. Sealing and opening run on worker
/// threads; writes and repository calls still happen on the main thread in the order they were
/// made or delivered.
class NotesFSManager final : public QObject, public data::NoteCloudStore {
    Q_OBJECT
public:
    /// The collection of note documents.
    static inline const QString collectionName = QStringLiteral("NotesCollection");
    /// The domain of failures of `addDocument` (code 1).
    static inline const QString addErrorDomain = QStringLiteral("NoteFSManager");
    /// The domain of failures of `updateDocument` and `deleteDocument` (code 1).
    static inline const QString errorDomain = QStringLiteral("NotesFSManager");

    /// The shared store, created on first use.
    static NotesFSManager& shared();

    /// Adds a document for `note`; success true once the database has accepted it.
    void addDocument(const data::Note& note, data::Completion<bool> completion) override;
    /// Updates the first document of `note.id` and the current user with all six fields.
    void updateDocument(const data::Note& note, data::Completion<bool> completion) override;
    /// Deletes the first document of `id` and the current user; success false when there is none.
    void deleteDocument(const QString& id, data::Completion<bool> completion) override;
    /// Installs the live listener on the documents of the `userID` setting as it is now.
    void startListening();
    /// Removes the live listener for the rest of the process; changes it delivered and not yet
    /// applied are dropped.
    void stopListening();

    /// The document fields of a note whose title and content are already sealed.
    static firestore::DocumentData documentData(const data::Note& sealedNote);
    /// The note a document stands for, title and content opened with `password` (empty text when
    /// they cannot be opened; missing or non-text fields read as empty text). `contentOpened`,
    /// when given, tells whether the content could be opened. Pure; any thread.
    static data::Note noteFrom(const firestore::DocumentSnapshot& document, const QString& password,
                               bool* contentOpened = nullptr);

    /// Writes sent and not yet answered.
    int pendingWrites() const { return m_collection.pendingWrites(); }
    /// True once the listener's first delivery has been handed to the repository in full.
    bool firstSnapshotApplied() const { return m_feed.firstSnapshotApplied(); }
    /// True when the database client has a usable configuration.
    bool isConfigured() const { return m_collection.isConfigured(); }

signals:
    /// Every change of one delivery has been handed to the repository and notified.
    void snapshotApplied();
    /// The listener reported an error (already logged).
    void listenerFailed(const tivra::core::Error& error);
    /// `pendingWrites()` changed.
    void pendingWritesChanged();
    /// A write of this store has been handed to the database client's queue (see
    /// `firestore::Client::keepsPendingWritesDurably`); its completion follows once the server answers.
    void writeQueued();

private:
    NotesFSManager();
    void apply(firestore::DocumentChange::Type type, const data::Note& note, bool mayReplace,
               std::function<void()> done);
    void write(const data::Note& note, const QString& domain, std::function<void(const firestore::DocumentData&)> send,
               data::Completion<bool> completion);

    CloudCollection m_collection;
    OrderedPipeline m_writes;
    CloudChangeFeed m_feed;
};

} // namespace tivra::sync

#pragma once

#include "core/error.h"
#include "data/foldercloudstore.h"
#include "sync/cloudchangefeed.h"
#include "sync/cloudcollection.h"
#include "sync/orderedpipeline.h"

#include <QObject>

namespace tivra::sync {

/// The folder cloud store: keeps one document per folder in "FolderCollection" ("id", "userId",
/// "name" sealed with the `userID` setting, "createdDate") and feeds every change of the user's
/// documents back into the folder repository. Sealing and opening run on worker threads; writes
/// and repository calls still happen on the main thread in the order they were made or delivered.
class FolderFSManager final : public QObject, public data::FolderCloudStore {
    Q_OBJECT
public:
    /// The collection of folder documents.
    static inline const QString collectionName = QStringLiteral("FolderCollection");
    /// The domain of the failures this store raises itself (code 1).
    static inline const QString errorDomain = QStringLiteral("FolderLSManager");

    /// The shared store, created on first use.
    static FolderFSManager& shared();

    /// Adds a document for `folder`; success true once the database has accepted it.
    void addDocument(const data::FolderModel& folder, data::Completion<bool> completion) override;
    /// Updates the first document of `folder.id` and the current user with all four fields.
    void updateDocument(const data::FolderModel& folder, data::Completion<bool> completion) override;
    /// Deletes the first document of `id` and the current user; success false when there is none.
    void deleteDocument(const QString& id, data::Completion<bool> completion) override;
    /// Installs the live listener on the documents of the `userID` setting as it is now.
    void startListening();
    /// Removes the live listener for the rest of the process; changes it delivered and not yet
    /// applied are dropped.
    void stopListening();

    /// The document fields of a folder whose name is already sealed.
    static firestore::DocumentData documentData(const data::FolderModel& sealedFolder);
    /// The folder a document stands for, its name opened with `password` (empty text when it
    /// cannot be opened; missing or non-text fields read as empty text). `nameOpened`, when
    /// given, tells whether the name could be opened. Pure; any thread.
    static data::FolderModel folderFrom(const firestore::DocumentSnapshot& document, const QString& password,
                                        bool* nameOpened = nullptr);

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
    FolderFSManager();
    void apply(firestore::DocumentChange::Type type, const data::FolderModel& folder, bool mayReplace,
               std::function<void()> done);
    void write(const data::FolderModel& folder, std::function<void(const firestore::DocumentData&)> send,
               data::Completion<bool> completion);

    CloudCollection m_collection;
    OrderedPipeline m_writes;
    CloudChangeFeed m_feed;
};

} // namespace tivra::sync

#pragma once

#include "data/foldercloudstore.h"
#include "data/foldermodel.h"
#include "sync/cloudrecordstore.h"

namespace tivra::sync {

/// The folder cloud store: keeps one document per folder in "FolderCollection" ("id", "userId",
/// "name" sealed with the `userID` setting, "createdDate"), sends the folder repository's pending
/// changes there and feeds the user's documents back into the repository (see CloudRecordStore).
class FolderFSManager final : public data::FolderCloudStore {
public:
    /// The collection of folder documents.
    static inline const QString collectionName = QStringLiteral("FolderCollection");
    /// Names this store in the log.
    static inline const QString errorDomain = QStringLiteral("FolderLSManager");

    /// The shared store, created on first use.
    static FolderFSManager& shared();

    void sendPendingChanges() override { m_store.sendPendingChanges(); }
    /// Installs the live listener on the documents of the `userID` setting (once a token is set).
    void startListening() { m_store.startListening(); }
    /// Removes the live listener and stops sending for the rest of the process; changes it
    /// delivered and not yet applied are dropped.
    void stopListening() { m_store.stop(); }
    /// The cloud side: sending, listening, and their signals.
    CloudRecordStore& cloud() { return m_store; }
    /// True once the listener's first delivery has been handed to the repository in full.
    bool firstSnapshotApplied() const { return m_store.firstSnapshotApplied(); }

    /// The ids no folder document may carry: those of the built-in folders (Quick Notes, and the
    /// sidebar's Create Folder and Recently Deleted rows). Such a document is not taken over.
    static const QStringList& reservedIds();
    /// The folder of a document's fields, its name already opened; missing fields read as empty text.
    static data::FolderModel folderFrom(const firestore::DocumentData& fields);

private:
    FolderFSManager();

    CloudRecordStore m_store;
};

} // namespace tivra::sync

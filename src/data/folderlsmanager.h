#pragma once

#include "core/error.h"
#include "core/result.h"
#include "data/entityrows.h"
#include "data/foldercloudstore.h"
#include "data/folderlistcd.h"
#include "data/foldermodel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tivra::data {

class StoreContext;

/// The only way folders are read from or written to the local store. Every operation runs on the
/// main thread, inside a block queued with `core::performOnMain` (the store context's perform);
/// completions run on the main thread. A write saves at once and announces its change with one
/// signal, on the main thread, before its completion runs; a user's change (`sync` true) is
/// recorded as pending for the cloud in the same save, and the registered cloud store is asked to
/// send it.
class FolderLSManager final : public QObject {
    Q_OBJECT
public:
    /// The error domain of failures this repository raises itself (code 1).
    static inline const QString errorDomain = QStringLiteral("FolderLSManager");

    /// The shared repository over the local store's context, created on first use.
    static FolderLSManager& shared();

    /// Registers the cloud folder store that sends the pending changes (not owned; null for none).
    void setCloudStore(FolderCloudStore* store) { m_cloudStore = store; }
    /// The registered cloud folder store, or null.
    FolderCloudStore* cloudStore() const { return m_cloudStore; }
    /// The `cloudSyncActive` setting, read afresh.
    bool cloudSync() const;

    /// Every stored folder, in store order (`userId` empty).
    void fetchAllFolders(core::Completion<QList<FolderModel>> completion);
    /// Reads every folder stored in `context` now (not waiting for its writer), in store order: for
    /// a reader on a connection of its own.
    static bool readAllStored(StoreContext& context, QList<FolderModel>* folders, core::Error* error);
    /// The first stored folder with `id`, or none.
    void fetchFolder(const QString& id, core::Completion<std::optional<FolderModel>> completion);
    /// Stores a new folder. An `id` already stored completes at once with true and writes and
    /// announces nothing. Emits `foldersAdded`.
    void addFolder(const FolderModel& folder, bool sync, core::Completion<bool> completion);
    /// Replaces the stored folder of `folder.id` (delete + insert): it takes the record's name and
    /// date. An `id` not stored fails at once ("FolderLSManager", code 1), writing and announcing
    /// nothing. Emits `foldersChanged`.
    void updateFolder(const FolderModel& folder, bool sync, core::Completion<bool> completion);
    /// Deletes the stored folder of `folder.id`; its notes are not touched. An `id` not stored
    /// fails at once ("FolderLSManager", code 1). Emits `foldersRemoved`.
    void deleteFolder(const FolderModel& folder, core::Completion<bool> completion, bool sync);
    /// Takes a folder delivered from the cloud in (recording nothing as pending): stores it when
    /// no folder of its id is stored (emits `foldersAdded`), replaces the stored one when its name
    /// differs and `overwrite` is true (emits `foldersChanged`), and leaves it otherwise
    /// (announcing nothing). Completes with whether the stored folder now has the delivered name.
    void takeInDelivered(const FolderModel& folder, bool overwrite, core::Completion<bool> completion);

signals:
    /// Folders were stored (by id).
    void foldersAdded(const QStringList& ids);
    /// Stored folders took a new name or date (by id).
    void foldersChanged(const QStringList& ids);
    /// Stored folders were deleted (by id).
    void foldersRemoved(const QStringList& ids);

private:
    explicit FolderLSManager(StoreContext& context)
        : m_context(context), m_rows(context, QStringLiteral("folder")) {}
    bool replace(const FolderListCD& old, const FolderModel& folder, bool sync, core::Error* error);

    StoreContext& m_context;
    EntityRows<FolderListCD> m_rows;
    FolderCloudStore* m_cloudStore = nullptr;
};

} // namespace tivra::data

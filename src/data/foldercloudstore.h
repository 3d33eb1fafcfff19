#pragma once

#include "data/foldermodel.h"
#include "data/result.h"

#include <QString>

namespace tivra::data {

/// The cloud folder store as the folder repository sees it. The cloud layer implements it and
/// registers its instance with `FolderLSManager::setCloudStore`. Each call reports to its
/// completion exactly once, on the main thread.
class FolderCloudStore {
public:
    virtual ~FolderCloudStore() = default;
    /// Writes a new folder document for `folder`.
    virtual void addDocument(const FolderModel& folder, Completion<bool> completion) = 0;
    /// Updates the folder document of `folder.id` from `folder`.
    virtual void updateDocument(const FolderModel& folder, Completion<bool> completion) = 0;
    /// Deletes the folder document of `id`; a success carrying false when there was none.
    virtual void deleteDocument(const QString& id, Completion<bool> completion) = 0;
};

} // namespace tivra::data

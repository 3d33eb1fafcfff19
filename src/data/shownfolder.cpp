/*
 * Falls back to Quick Notes for a folder that is not stored; the returned reference may be
 * `folderId` itself, which must outlive it.
 */
#include "data/shownfolder.h"

#include "data/foldermodel.h"

namespace tivra::data {

const QString& ShownFolder::of(const QString& folderId, const QSet<QString>& storedFolderIds) {
    if (folderId == quickNotesFolderId || storedFolderIds.contains(folderId))
        return folderId;
    return quickNotesFolderId;
}

} // namespace tivra::data

#pragma once

#include <QSet>
#include <QString>

namespace tivra::data {

/// Where a note shows. A note is never out of sight: one whose folder is not stored here (not
/// arrived yet from the cloud, deleted elsewhere, or never given) shows in Quick Notes, and is
/// counted there, until that folder is stored; its own `folderId` is never changed for it, so it
/// moves into the folder once the folder arrives.
class ShownFolder final {
public:
    /// The id of the folder a note of `folderId` shows in, given the ids of the stored folders.
    static const QString& of(const QString& folderId, const QSet<QString>& storedFolderIds);
};

} // namespace tivra::data

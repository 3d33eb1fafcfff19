#pragma once

#include "core/orderedjson.h"
#include "core/result.h"

#include <QJsonObject>
#include <QString>

namespace tivra::data {

/// The identifier of the built-in Quick Notes folder; never stored as a folder.
inline const QString quickNotesFolderId = QStringLiteral("quick_notes");
/// The name the built-in Quick Notes folder shows.
inline const QString quickNotesFolderName = QStringLiteral("Quick Notes");
/// The value of the selected folder while the sidebar's Create Folder row is active.
inline const QString createFolderMarker = QStringLiteral("create_folder");
/// The id the shared state's selected folder takes while the sidebar's Recently Deleted row is
/// active; never a folder's.
inline const QString recentlyDeletedFolderId = QStringLiteral("recently_deleted");

/// One folder. A plain value; `userId` is not kept in the local store.
struct FolderModel {
    QString id;
    QString userId;
    QString name;
    QString createdDate; ///< "yyyy-MM-ddTHH:mm:ssZ", UTC

    bool operator==(const FolderModel&) const = default;
    /// True for the empty record, which stands for "no folder selected".
    bool isEmpty() const { return *this == FolderModel{}; }

    /// The record the shared state holds while Quick Notes is selected.
    static FolderModel quickNotes(const QString& userId);

    /// The encoded form: "id", "userId", "name", "createdDate", in that order.
    core::OrderedFields encoded() const;
    /// Decodes the encoded form; every key is required and must hold a string.
    static core::Result<FolderModel> decode(const QJsonObject& object);
};

} // namespace tivra::data

/*
 * Builds the Quick Notes record and turns a folder into its encoded fields and back, with the same
 * four keys both ways.
 */
#include "data/foldermodel.h"

#include "data/recordcoding.h"

namespace tivra::data {

FolderModel FolderModel::quickNotes(const QString& userId) {
    return FolderModel{quickNotesFolderId, userId, quickNotesFolderName, QString()};
}

core::OrderedFields FolderModel::encoded() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("userId"), userId},
            {QStringLiteral("name"), name},
            {QStringLiteral("createdDate"), createdDate}};
}

core::Result<FolderModel> FolderModel::decode(const QJsonObject& object) {
    RecordDecoder in(object);
    // The initializers fill the members by position and run left to right, so their order must
    // match the declaration order in `FolderModel`.
    FolderModel folder{in.take(QStringLiteral("id")), in.take(QStringLiteral("userId")),
                       in.take(QStringLiteral("name")), in.take(QStringLiteral("createdDate"))};
    return in.result(std::move(folder), QStringLiteral("FolderModel"));
}

} // namespace tivra::data

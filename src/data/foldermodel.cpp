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

std::optional<FolderModel> FolderModel::decode(const QJsonObject& object, QString* error) {
    RecordDecoder in(object);
    FolderModel folder{in.take(QStringLiteral("id")), in.take(QStringLiteral("userId")),
                       in.take(QStringLiteral("name")), in.take(QStringLiteral("createdDate"))};
    if (!in.ok(error))
        return std::nullopt;
    return folder;
}

} // namespace tivra::data

#include "data/note.h"

#include "data/recordcoding.h"

namespace tivra::data {

core::OrderedFields Note::encoded() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("createdDate"), createdDate},
            {QStringLiteral("content"), content},
            {QStringLiteral("folderId"), folderId},
            {QStringLiteral("userId"), userId}};
}

std::optional<Note> Note::decode(const QJsonObject& object, QString* error) {
    RecordDecoder in(object);
    Note note{in.take(QStringLiteral("id")),          in.take(QStringLiteral("title")),
              in.take(QStringLiteral("createdDate")), in.take(QStringLiteral("content")),
              in.take(QStringLiteral("folderId")),    in.take(QStringLiteral("userId"))};
    if (!in.ok(error))
        return std::nullopt;
    return note;
}

} // namespace tivra::data

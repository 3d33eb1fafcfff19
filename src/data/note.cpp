/*
 * Converts a note to its ordered key and value form and back, with the same six keys both ways.
 */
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

core::Result<Note> Note::decode(const QJsonObject& object) {
    RecordDecoder in(object);
    // The values fill Note's members by position, and all are strings, so a swapped pair would
    // still compile; keep this order the same as the struct's.
    Note note{in.take(QStringLiteral("id")),          in.take(QStringLiteral("title")),
              in.take(QStringLiteral("createdDate")), in.take(QStringLiteral("content")),
              in.take(QStringLiteral("folderId")),    in.take(QStringLiteral("userId"))};
    return in.result(std::move(note), QStringLiteral("Note"));
}

} // namespace tivra::data

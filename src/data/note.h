#pragma once

#include "core/orderedjson.h"
#include "core/result.h"

#include <QJsonObject>
#include <QString>

namespace tivra::data {

/// One note. A plain value; `userId` is not kept in the local store.
struct Note {
    QString id;
    QString title;
    QString createdDate; ///< "yyyy-MM-dd HH:mm:ss +0000", UTC
    QString content;     ///< the body as an HTML fragment
    QString folderId;    ///< a folder's id, or "quick_notes"
    QString userId;

    bool operator==(const Note&) const = default;
    /// True for the empty record, which stands for "no note selected".
    bool isEmpty() const { return *this == Note{}; }

    /// The encoded form: "id", "title", "createdDate", "content", "folderId", "userId", in that order.
    core::OrderedFields encoded() const;
    /// Decodes the encoded form; every key is required and must hold a string.
    static core::Result<Note> decode(const QJsonObject& object);
};

} // namespace tivra::data

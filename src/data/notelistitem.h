#pragma once

#include "data/note.h"

#include <QString>

namespace tivra::data {

/// A note as the lists show it: everything but its content, which is read when the note is
/// opened, and the short plain-text preview of that content instead. A plain value.
struct NoteListItem {
    QString id;
    QString title;
    QString createdDate; ///< "yyyy-MM-dd HH:mm:ss +0000", UTC
    QString folderId;
    QString preview; ///< `NotePreview::text` of the content

    bool operator==(const NoteListItem&) const = default;

    /// The note of this item with `content`; `userId` is empty.
    Note withContent(const QString& content) const {
        return Note{id, title, createdDate, content, folderId, QString()};
    }
};

} // namespace tivra::data

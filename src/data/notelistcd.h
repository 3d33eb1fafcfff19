#pragma once

#include "core/error.h"
#include "data/note.h"

#include <QString>

namespace tivra::core {
class Statement;
}

namespace tivra::data {

class StoreContext;

/// The stored form of a note: one row of the table "NoteListCD". A null text is an absent
/// attribute. `userId` is not stored.
struct NoteListCD {
    static inline const QString entityName = QStringLiteral("NoteListCD");
    /// The columns, in the order `fromRow` reads them after the row id.
    static inline const QString columns = QStringLiteral("rowid, content, createdAt, folderId, id, title");
    /// `columns` with the content left out (read as null).
    static inline const QString columnsWithoutContent =
        QStringLiteral("rowid, NULL, createdAt, folderId, id, title");

    qint64 rowId = 0;
    QString content;
    QString createdAt;
    QString folderId;
    QString id;
    QString title;

    /// The stored form of a record.
    static NoteListCD fromRecord(const Note& note);
    /// Reads a row selected with `columns`.
    static NoteListCD fromRow(const core::Statement& row);
    /// The record; absent attributes become empty text and `userId` is empty.
    Note toRecord() const;
    /// Inserts this object into the context's pending changes.
    bool insert(StoreContext& context, core::Error* error) const;
};

} // namespace tivra::data

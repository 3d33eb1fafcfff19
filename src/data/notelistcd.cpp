/*
 * Converts notes between the record the program passes around and a table row, with the positional
 * column order shared by the SELECT lists and the INSERT.
 */
#include "data/notelistcd.h"

#include "data/storecontext.h"

namespace tivra::data {

// `rowId` stays 0, since a record carries none.
NoteListCD NoteListCD::fromRecord(const Note& note) {
    NoteListCD object;
    object.content = note.content;
    object.createdAt = note.createdDate;
    object.folderId = note.folderId;
    object.id = note.id;
    object.title = note.title;
    return object;
}

// Indexes follow `columns`, so reordering that list means renumbering here.
NoteListCD NoteListCD::fromRow(const core::Statement& row) {
    NoteListCD object;
    object.rowId = row.integer(0);
    object.content = row.text(1);
    object.createdAt = row.text(2);
    object.folderId = row.text(3);
    object.id = row.text(4);
    object.title = row.text(5);
    return object;
}

Note NoteListCD::toRecord() const {
    // An absent attribute (null text) compares and shows as the empty text.
    return Note{id, title, createdAt, content, folderId, QString()};
}

// Leaves out `rowId`: SQLite assigns it, and callers get it through `last_insert_rowid()` to store
// the preview.
bool NoteListCD::insert(StoreContext& context, core::Error* error) const {
    return context.write(
        QStringLiteral(
            "INSERT INTO NoteListCD (content, createdAt, folderId, id, title) VALUES (?, ?, ?, ?, ?)"),
        {content, createdAt, folderId, id, title}, error);
}

} // namespace tivra::data

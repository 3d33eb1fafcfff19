/*
 * Translates a folder between the record the program passes around and its table row, in both
 * directions.
 */
#include "data/folderlistcd.h"

#include "data/storecontext.h"

namespace tivra::data {

FolderListCD FolderListCD::fromRecord(const FolderModel& folder) {
    FolderListCD object;
    object.createdAt = folder.createdDate;
    object.id = folder.id;
    object.name = folder.name;
    return object;
}

FolderListCD FolderListCD::fromRow(const core::Statement& row) {
    FolderListCD object;
    // The indexes follow `columns`: 0 is rowid, 1 createdAt, 2 id, 3 name. A change to that list
    // must be made here too.
    object.rowId = row.integer(0);
    object.createdAt = row.text(1);
    object.id = row.text(2);
    object.name = row.text(3);
    return object;
}

FolderModel FolderListCD::toRecord() const {
    // An absent attribute (null text) compares and shows as the empty text.
    return FolderModel{id, QString(), name, createdAt};
}

bool FolderListCD::insert(StoreContext& context, core::Error* error) const {
    // No rowid is given, so SQLite assigns one; the `rowId` of this object is not updated.
    return context.write(QStringLiteral("INSERT INTO FolderListCD (createdAt, id, name) VALUES (?, ?, ?)"),
                         {createdAt, id, name}, error);
}

} // namespace tivra::data

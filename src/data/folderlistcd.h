#pragma once

#include "core/error.h"
#include "data/foldermodel.h"

#include <QString>

namespace tivra::core {
class Statement;
}

namespace tivra::data {

class StoreContext;

/// The stored form of a folder: one row of the table "FolderListCD". A null text is an absent
/// attribute. `userId` is not stored.
struct FolderListCD {
    static inline const QString entityName = QStringLiteral("FolderListCD");
    /// The columns, in the order `fromRow` reads them after the row id.
    static inline const QString columns = QStringLiteral("rowid, createdAt, id, name");

    qint64 rowId = 0;
    QString createdAt;
    QString id;
    QString name;

    /// The stored form of a record.
    static FolderListCD fromRecord(const FolderModel& folder);
    /// Reads a row selected with `columns`.
    static FolderListCD fromRow(const core::Statement& row);
    /// The record; absent attributes become empty text and `userId` is empty.
    FolderModel toRecord() const;
    /// Inserts this object into the context's pending changes.
    bool insert(StoreContext& context, core::Error* error) const;
};

} // namespace tivra::data

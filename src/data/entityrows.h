#pragma once

#include "core/error.h"
#include "core/result.h"
#include "data/storecontext.h"
#include "data/writefinisher.h"

#include <QString>

#include <optional>

namespace tivra::data {

/// The rows of one entity table as the repositories look them up: `Row` is the stored form
/// (FolderListCD or NoteListCD), with its `entityName`, `columns`, `fromRow` and `toRecord`.
template <typename Row> class EntityRows final {
public:
    using Record = decltype(std::declval<Row>().toRecord());

    /// `what` names one record in error descriptions ("folder", "note").
    EntityRows(StoreContext& context, QString what) : m_context(context), m_what(std::move(what)) {}

    /// The first row with `id` in store order, or none; false with `error` when the store fails.
    bool findFirst(const QString& id, std::optional<Row>* found, core::Error* error) const {
        return find(id, found, error, false);
    }

    /// `findFirst` over what is stored now, without waiting for the changes the store's writer is
    /// still writing.
    bool findFirstStored(const QString& id, std::optional<Row>* found, core::Error* error) const {
        return find(id, found, error, true);
    }

    /// Completes on the main queue with the record of the first row with `id`, or none.
    void fetch(const QString& id, const core::Completion<std::optional<Record>>& completion) const {
        std::optional<Row> found;
        core::Error error;
        if (!findFirst(id, &found, &error))
            return WriteFinisher::failLater(error, completion);
        std::optional<Record> record;
        if (found)
            record = found->toRecord();
        WriteFinisher::succeedLater(std::move(record), completion);
    }

    /// Adds the deletion of the row `rowId` to the context's pending changes.
    bool erase(qint64 rowId, core::Error* error) {
        return m_context.write(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Row::entityName),
                               {QString::number(rowId)}, error);
    }

private:
    bool find(const QString& id, std::optional<Row>* found, core::Error* error, bool storedOnly) const {
        // The index on id is ordered by (id, rowid): the first entry is the first in store order.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE id = ? ORDER BY rowid LIMIT 1")
                                .arg(Row::columns, Row::entityName);
        auto rows = storedOnly ? m_context.queryStored(sql) : m_context.query(sql);
        rows->bind(1, id.isNull() ? QStringLiteral("") : id);
        found->reset();
        if (rows->next())
            *found = Row::fromRow(*rows);
        if (rows->failed()) {
            *error = m_context.lastError(QStringLiteral("The %1 could not be looked up").arg(m_what));
            return false;
        }
        return true;
    }

    StoreContext& m_context;
    QString m_what;
};

} // namespace tivra::data

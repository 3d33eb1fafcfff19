/*
 * Keeps one row per record in CloudPendingChange for local changes the cloud has still to
 * acknowledge. `record` only adds its statement to the context's pending changes, so the caller's
 * save commits the mark together with the record; `settle`, `refuse` and `markAllForUpload` save
 * themselves. Each row carries a sequence number that `settle` and `refuse` match on, so an answer
 * to an older change leaves a newer mark alone. Changes still with the writer are counted in
 * memory by `expect` and `arrived`, and `isPending` looks there before it asks the store.
 */
#include "data/pendingchanges.h"

#include "data/folderlistcd.h"
#include "data/lsmanager.h"
#include "data/notelistcd.h"
#include "data/storecontext.h"

namespace tivra::data {

namespace {
QString kindName(PendingKind kind) {
    switch (kind) {
    case PendingKind::Upsert:
        return QStringLiteral("upsert");
    case PendingKind::Delete:
        return QStringLiteral("delete");
    case PendingKind::Upload:
        return QStringLiteral("upload");
    }
    return {};
}

// Text other than "delete" and "upload" reads as an upsert, so an unknown kind never turns into a
// deletion.
PendingKind kindFrom(const QString& name) {
    if (name == QLatin1String("delete"))
        return PendingKind::Delete;
    if (name == QLatin1String("upload"))
        return PendingKind::Upload;
    return PendingKind::Upsert;
}

// Evaluated inside the insert: 1 for an empty table, 8 when the highest number is 7. A row about
// to be replaced still counts, so the new mark gets a higher number than the old one.
const QString nextSequence =
    QStringLiteral("(SELECT COALESCE(MAX(sequence), 0) + 1 FROM CloudPendingChange)");
} // namespace

PendingChanges& PendingChanges::shared() {
    static PendingChanges* changes = new PendingChanges(LSManager::shared().viewContext());
    return *changes;
}

bool PendingChanges::record(const QString& entity, const QString& recordId, PendingKind kind,
                            core::Error* error) {
    // An upload gives way to a mark already there, whose kind, sequence and refusal stay. The
    // other kinds replace the row, which gives it a new sequence and clears an earlier refusal.
    const QString verb = kind == PendingKind::Upload ? QStringLiteral("INSERT OR IGNORE")
                                                     : QStringLiteral("INSERT OR REPLACE");
    return m_context.write(
        verb + QStringLiteral(" INTO CloudPendingChange (entity, recordId, kind, sequence, refused)"
                              " VALUES (?, ?, ?, %1, NULL)")
                   .arg(nextSequence),
        {entity, recordId, kindName(kind)}, error);
}

bool PendingChanges::record(const QString& entity, const QString& recordId, PendingKind kind,
                            PendingChange* recorded, core::Error* error) {
    if (!record(entity, recordId, kind, error))
        return false;
    // The sequence is computed in SQL, so it has to be read back. After an ignored upload this is
    // the earlier mark, whose kind may differ from `kind`.
    auto rows = m_context.query(
        QStringLiteral("SELECT kind, sequence FROM CloudPendingChange WHERE entity = ? AND recordId = ?"));
    rows->bind(1, entity);
    rows->bind(2, recordId);
    if (!rows->next()) {
        *error = m_context.lastError(QStringLiteral("The pending change could not be read"));
        return false;
    }
    *recorded = {entity, recordId, kindFrom(rows->text(0)), rows->integer(1), std::nullopt};
    return true;
}

QList<PendingChange> PendingChanges::waiting(const QString& entity) const {
    auto rows = m_context.query(QStringLiteral("SELECT recordId, kind, sequence FROM CloudPendingChange"
                                               " WHERE entity = ? AND refused IS NULL ORDER BY sequence"));
    rows->bind(1, entity);
    QList<PendingChange> changes;
    while (rows->next())
        changes.append({entity, rows->text(0), kindFrom(rows->text(1)), rows->integer(2), std::nullopt});
    return changes;
}

namespace {
// The line break keeps pairs such as "ab" + "c" and "a" + "bc" from sharing a key.
QString expectedKey(const QString& entity, const QString& recordId) {
    return entity + QLatin1Char('\n') + recordId;
}
} // namespace

void PendingChanges::expect(const QString& entity, const QString& recordId) {
    // A count, not a flag: with two writes of a record under way, the first arrival must leave it
    // pending.
    ++m_expected[expectedKey(entity, recordId)];
}

void PendingChanges::arrived(const QString& entity, const QString& recordId) {
    const auto found = m_expected.find(expectedKey(entity, recordId));
    // From 2 to 1 the entry stays; at 0 it goes, because `isPending` tests only whether the key
    // exists.
    if (found != m_expected.end() && --*found <= 0)
        m_expected.erase(found);
}

bool PendingChanges::isPending(const QString& entity, const QString& recordId) const {
    // What the writer has not saved yet is known here; what it saved is in the store.
    if (m_expected.contains(expectedKey(entity, recordId)))
        return true;
    // A mark of kind upload alone does not make a record pending.
    auto rows = m_context.queryStored(
        QStringLiteral("SELECT 1 FROM CloudPendingChange WHERE entity = ? AND recordId = ?"
                       " AND kind <> 'upload'"));
    rows->bind(1, entity);
    rows->bind(2, recordId);
    return rows->next();
}

// If change 5 was sent and the record has since been marked again as 9, nothing matches: the call
// still succeeds and 9 stays waiting.
bool PendingChanges::settle(const PendingChange& change, core::Error* error) {
    return m_context.write(
               QStringLiteral(
                   "DELETE FROM CloudPendingChange WHERE entity = ? AND recordId = ? AND sequence = ?"),
               {change.entity, change.recordId, QString::number(change.sequence)}, error) &&
           m_context.save(error);
}

bool PendingChanges::refuse(const PendingChange& change, const QString& reason, core::Error* error) {
    // A row counts as refused when its column is not NULL, so a text is stored even when no reason
    // is given.
    if (!m_context.write(
            QStringLiteral("UPDATE CloudPendingChange SET refused = ? WHERE entity = ? AND recordId = ?"
                           " AND sequence = ?"),
            {reason.isEmpty() ? QStringLiteral("refused") : reason, change.entity, change.recordId,
             QString::number(change.sequence)},
            error) ||
        !m_context.save(error))
        return false;
    emit changeRefused(change.entity, change.recordId);
    return true;
}

QSet<QString> PendingChanges::refusedIds(const QString& entity) const {
    auto rows = m_context.queryStored(
        QStringLiteral("SELECT recordId FROM CloudPendingChange WHERE entity = ? AND refused IS NOT NULL"));
    rows->bind(1, entity);
    QSet<QString> ids;
    while (rows->next())
        ids.insert(rows->text(0));
    return ids;
}

bool PendingChanges::markAllForUpload(core::Error* error) {
    for (const QString& entity : {FolderListCD::entityName, NoteListCD::entityName}) {
        // The entity's name is also its table's name. Adding the rowid gives each row its own
        // number: with a highest sequence of 10, rowids 1 and 3 get 12 and 14.
        if (!m_context.write(
                QStringLiteral("INSERT OR IGNORE INTO CloudPendingChange (entity, recordId, kind, sequence)"
                               " SELECT ?, id, 'upload', %1 + rowid FROM %2 WHERE id IS NOT NULL")
                    .arg(nextSequence, entity),
                {entity}, error))
            return false;
    }
    return m_context.save(error);
}

} // namespace tivra::data

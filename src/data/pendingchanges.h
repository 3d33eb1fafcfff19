#pragma once

#include "core/error.h"
#include "core/orderedjson.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace tivra::data {

class StoreContext;

/// What a pending change asks the cloud to do with a record's document.
enum class PendingKind {
    /// Write the stored record to its document, creating the document when there is none.
    Upsert,
    /// Delete the record's documents.
    Delete,
    /// Create the record's document only when there is none (an upload of a record that may
    /// never have been sent).
    Upload,
};

/// One local change not yet acknowledged by the cloud: the latest per record.
struct PendingChange {
    QString entity; ///< "FolderListCD" or "NoteListCD"
    QString recordId;
    PendingKind kind = PendingKind::Upsert;
    qint64 sequence = 0;
    /// The record (encoded) as the write that recorded this change stored it, when the change
    /// comes straight from that write; none when the change was read from the store.
    std::optional<core::OrderedFields> record;
};

/// The local changes the cloud has not yet acknowledged, kept in the local store next to the
/// records ("CloudPendingChange"), so that a change and its pending mark are saved in one
/// transaction. One row per record: a later change replaces the earlier one (the cloud gets the
/// record as stored when it is sent). A change the cloud refused for good keeps its row, marked
/// refused, until the record changes again; `changeRefused` tells of each such mark. Main thread
/// only.
class PendingChanges final : public QObject {
    Q_OBJECT
public:
    explicit PendingChanges(StoreContext& context) : m_context(context) {}

    /// The shared bookkeeping over the local store's context.
    static PendingChanges& shared();

    /// Adds the mark for a change of `recordId` to the context's pending changes (saved with
    /// them). An `Upload` never replaces a mark the record has already.
    bool record(const QString& entity, const QString& recordId, PendingKind kind, core::Error* error);
    /// `record`, for a write on the store's writer that hands its change on: `recorded` gets the
    /// mark as it is saved (its sequence), read in the same transaction.
    bool record(const QString& entity, const QString& recordId, PendingKind kind, PendingChange* recorded,
                core::Error* error);
    /// The changes of `entity` waiting to be sent, oldest first; refused ones are left out.
    QList<PendingChange> waiting(const QString& entity) const;
    /// True when `recordId` has a local change the cloud has not acknowledged (refused included).
    bool isPending(const QString& entity, const QString& recordId) const;
    /// For a change handed to the store's writer that records itself as pending: the record
    /// counts as pending from now until `arrived` (called once the writer is done with it, saved
    /// or not), so that `isPending` never waits for the writer. Main thread only.
    void expect(const QString& entity, const QString& recordId);
    void arrived(const QString& entity, const QString& recordId);
    /// Removes the mark of `change` unless the record changed again since; saves.
    bool settle(const PendingChange& change, core::Error* error);
    /// Marks `change` as refused for good (unless the record changed again since); saves, then
    /// emits `changeRefused`.
    bool refuse(const PendingChange& change, const QString& reason, core::Error* error);
    /// The ids of the records of `entity` whose last change the cloud refused for good.
    QSet<QString> refusedIds(const QString& entity) const;
    /// Marks every stored folder and note without a mark for upload; saves.
    bool markAllForUpload(core::Error* error);

signals:
    /// The cloud refused the last change of the record `id` of `entity` for good (`refusedIds`
    /// holds it now).
    void changeRefused(const QString& entity, const QString& id);

private:
    StoreContext& m_context;
    /// How many changes handed to the writer each record (entity and id) is waiting for.
    QHash<QString, int> m_expected;
};

} // namespace tivra::data

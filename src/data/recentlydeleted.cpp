/*
 * Keeps deleted notes in the table RecentlyDeletedNote, and lists, reads, removes and expires
 * them. `keep` and `forget` only add to the context's pending changes, so the caller can save them
 * together with the change to the note itself. `deleteNow`, `deleteAll` and `purgeExpired` save on
 * their own and then announce the removal with `changed`. Deletion times are stored as text from
 * `NewRecord::noteDate`, and both the order of the list and the expiry compare that text.
 */
#include "data/recentlydeleted.h"

#include "core/mainqueue.h"
#include "data/lsmanager.h"
#include "data/newrecord.h"
#include "data/notelistcd.h"
#include "data/notepreview.h"
#include "data/storecontext.h"
#include "data/writefinisher.h"

#include <QPointer>

namespace tivra::data {

namespace {
// An empty function stands for the system clock; `now` tests for it on each call.
RecentlyDeleted::Clock& currentClock() {
    static RecentlyDeleted::Clock current;
    return current;
}

/// `text`, or the empty text (never null) for none.
QString nonNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

void RecentlyDeleted::setClock(Clock clock) {
    currentClock() = std::move(clock);
}

QDateTime RecentlyDeleted::now() {
    // Converted to UTC because a replaced clock may return local time, while stored times are
    // compared as text.
    return currentClock() ? currentClock()().toUTC() : QDateTime::currentDateTimeUtc();
}

RecentlyDeleted& RecentlyDeleted::shared() {
    static RecentlyDeleted* trash = new RecentlyDeleted(LSManager::shared().viewContext());
    return *trash;
}

QStringList RecentlyDeleted::clearStatements() {
    return {QStringLiteral("DELETE FROM RecentlyDeletedNote")};
}

core::Error RecentlyDeleted::notKept(const QString& id) {
    return core::Error::component(errorDomain,
                                  QStringLiteral("No note with id %1 in Recently Deleted").arg(id));
}

bool RecentlyDeleted::keep(const NoteListCD& note, core::Error* error) {
    // Replacing an entry also restarts its 30 days. The id is stored as non-null text so that
    // lookups, which bind `nonNull(id)`, find it. The preview is worked out now, so listing the
    // entries need not read their content.
    return m_context.write(QStringLiteral("INSERT OR REPLACE INTO RecentlyDeletedNote"
                                          " (id, title, createdAt, content, folderId, preview, deletedAt)"
                                          " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {nonNull(note.id), note.title, note.createdAt, note.content, note.folderId,
                            nonNull(NotePreview::text(note.content)), NewRecord::noteDate(now())},
                           error);
}

bool RecentlyDeleted::forget(const QString& id, bool* removed, core::Error* error) {
    // Looked up first because `write` reports only success, not whether a row was there.
    auto rows = m_context.query(QStringLiteral("SELECT 1 FROM RecentlyDeletedNote WHERE id = ?"));
    rows->bind(1, nonNull(id));
    const bool kept = rows->next();
    // `next` is false both for no row and for a failed read; only `failed` tells them apart.
    if (rows->failed()) {
        *error = m_context.lastError(QStringLiteral("Recently Deleted could not be read"));
        return false;
    }
    if (removed)
        *removed = kept;
    // With no entry this succeeds without a write, and only `removed` tells the caller.
    return !kept || m_context.write(QStringLiteral("DELETE FROM RecentlyDeletedNote WHERE id = ?"),
                                    {nonNull(id)}, error);
}

void RecentlyDeleted::fetchAll(core::Completion<QList<DeletedNote>> completion) {
    // A store opened read-only that no newer program has opened for writing has no such table yet.
    auto table = m_context.query(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'RecentlyDeletedNote'"));
    // A missing table counts as an empty list. A failed check goes on to the query below, which
    // reports the error if it fails as well.
    if (!table->next() && !table->failed())
        return WriteFinisher::succeedLater(QList<DeletedNote>(), completion);
    // Entries with the same deletion time are ordered by rowid, the highest first.
    auto rows =
        m_context.query(QStringLiteral("SELECT id, title, createdAt, folderId, preview, deletedAt"
                                       " FROM RecentlyDeletedNote ORDER BY deletedAt DESC, rowid DESC"));
    QList<DeletedNote> notes;
    while (rows->next()) {
        DeletedNote deleted;
        deleted.note.id = nonNull(rows->text(0));
        deleted.note.title = nonNull(rows->text(1));
        deleted.note.createdDate = nonNull(rows->text(2));
        deleted.note.folderId = nonNull(rows->text(3));
        deleted.note.preview = nonNull(rows->text(4));
        deleted.deletedDate = nonNull(rows->text(5));
        notes.append(deleted);
    }
    // A read that breaks off midway fails as a whole; the rows collected so far are not handed
    // out.
    if (rows->failed())
        return WriteFinisher::failLater(
            m_context.lastError(QStringLiteral("Recently Deleted could not be read")), completion);
    WriteFinisher::succeedLater(std::move(notes), completion);
}

bool RecentlyDeleted::readNote(const QString& id, std::optional<Note>* note, QString* deletedDate,
                               core::Error* error) const {
    auto rows = m_context.query(QStringLiteral("SELECT id, title, createdAt, content, folderId, deletedAt"
                                               " FROM RecentlyDeletedNote WHERE id = ?"));
    rows->bind(1, nonNull(id));
    // Cleared first, so a missing entry returns true with no note instead of the caller's earlier
    // value. `deletedDate` is left as it was in that case.
    note->reset();
    if (rows->next()) {
        *note = Note{nonNull(rows->text(0)), nonNull(rows->text(1)), nonNull(rows->text(2)),
                     nonNull(rows->text(3)), nonNull(rows->text(4)), QString()};
        if (deletedDate)
            *deletedDate = nonNull(rows->text(5));
    }
    if (rows->failed()) {
        *error = m_context.lastError(QStringLiteral("The deleted note could not be read"));
        return false;
    }
    return true;
}

void RecentlyDeleted::deleteNow(const QString& id, core::Completion<bool> completion) {
    core::Error error;
    bool removed = false;
    if (!forget(id, &removed, &error))
        return WriteFinisher::failLater(error, completion);
    // Runs the completion before this call returns, unlike the other outcomes, so a caller must be
    // ready for both.
    if (!removed)
        return completion(core::Result<bool>::failure(notKept(id)));
    if (!m_context.save(&error))
        return WriteFinisher::failLater(error, completion);
    // `changed` goes out before the completion runs.
    announceLater([completion] { completion(core::Result<bool>::success(true)); });
}

void RecentlyDeleted::deleteAll(core::Completion<bool> completion) {
    core::Error error;
    // Succeeds, and emits `changed`, even when the table was already empty.
    if (!m_context.write(QStringLiteral("DELETE FROM RecentlyDeletedNote"), {}, &error) ||
        !m_context.save(&error))
        return WriteFinisher::failLater(error, completion);
    announceLater([completion] { completion(core::Result<bool>::success(true)); });
}

bool RecentlyDeleted::purgeExpired(int* removed, core::Error* error) {
    // With 30 days and a time of 31 March 12:00:00 the cutoff is 1 March 12:00:00; an entry
    // deleted at exactly that second stays, since only earlier ones match.
    const QString cutoff = NewRecord::noteDate(now().addDays(-keepDays));
    // Counted before the delete to fill `removed`, and to skip the save and the signal when
    // nothing has expired.
    auto rows =
        m_context.query(QStringLiteral("SELECT count(*) FROM RecentlyDeletedNote WHERE deletedAt < ?"));
    rows->bind(1, cutoff);
    const qint64 expired = rows->next() ? rows->integer(0) : 0;
    if (rows->failed()) {
        *error = m_context.lastError(QStringLiteral("Recently Deleted could not be read"));
        return false;
    }
    if (removed)
        *removed = int(expired);
    if (expired == 0)
        return true;
    if (!m_context.write(QStringLiteral("DELETE FROM RecentlyDeletedNote WHERE deletedAt < ?"), {cutoff},
                         error) ||
        !m_context.save(error))
        return false;
    announceLater();
    return true;
}

void RecentlyDeleted::announceLater(std::function<void()> then) {
    // This object may be gone by the time the call runs: the signal is then skipped, but `then`
    // still runs, so a waiting completion gets its answer.
    core::performOnMain([self = QPointer<RecentlyDeleted>(this), then = std::move(then)] {
        if (self)
            emit self->changed();
        if (then)
            then();
    });
}

} // namespace tivra::data

#include "data/noteslsmanager.h"

#include "core/notificationcenter.h"
#include "core/settings.h"
#include "data/lsmanager.h"
#include "data/storecontext.h"
#include "data/writefinisher.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace tivra::data {

namespace {
core::Error notStored() {
    return core::Error::component(NotesLSManager::errorDomain,
                                  QStringLiteral("The operation couldn't be completed. (NotesLSManager error 1.)"));
}
} // namespace

NotesLSManager& NotesLSManager::shared() {
    static NotesLSManager* repository = new NotesLSManager(LSManager::shared().viewContext());
    return *repository;
}

bool NotesLSManager::cloudSync() const {
    return core::Settings::shared().cloudSyncActive();
}

void NotesLSManager::fetchAllNotes(Completion<QList<Note>> completion) {
    auto rows = m_context.query(QStringLiteral("SELECT %1 FROM NoteListCD ORDER BY rowid").arg(NoteListCD::columns));
    QList<Note> notes;
    while (rows->next())
        notes.append(NoteListCD::fromRow(*rows).toRecord());
    if (rows->failed())
        return WriteFinisher::failLater(m_context.lastError(QStringLiteral("The notes could not be read")), completion);
    WriteFinisher::succeedLater(std::move(notes), completion);
}

bool NotesLSManager::readChangeLogBounds(qint64* last, qint64* first, core::Error* error) const {
    // The last sequence handed out stays in sqlite_sequence even when the log is pruned empty.
    auto rows = m_context.query(QStringLiteral(
        "SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'NoteListChangeLog'), 0),"
        " (SELECT MIN(seq) FROM NoteListChangeLog)"));
    if (!rows->next() || rows->failed()) {
        *error = m_context.lastError(QStringLiteral("The note change log could not be read"));
        return false;
    }
    *last = rows->integer(0);
    *first = rows->text(1).isNull() ? *last + 1 : rows->integer(1);
    return true;
}

bool NotesLSManager::readAllStored(NoteChanges* changes, core::Error* error) const {
    // The sequence is read first: a change written in between is read again next time, which
    // only repeats what the rows already show.
    qint64 first = 0;
    if (!readChangeLogBounds(&changes->lastSequence, &first, error))
        return false;
    changes->complete = true;
    auto rows = m_context.query(QStringLiteral("SELECT %1 FROM NoteListCD ORDER BY rowid").arg(NoteListCD::columns));
    while (rows->next()) {
        const NoteListCD row = NoteListCD::fromRow(*rows);
        changes->notes.append(StoredNote{row.rowId, row.toRecord()});
    }
    if (rows->failed()) {
        *error = m_context.lastError(QStringLiteral("The notes could not be read"));
        return false;
    }
    return true;
}

bool NotesLSManager::readChangedSince(qint64 since, NoteChanges* changes, core::Error* error) const {
    // Each changed rowid once, with the row as stored now (no row: deleted).
    auto rows = m_context.query(
        QStringLiteral("SELECT n.rowid, n.content, n.createdAt, n.folderId, n.id, n.title, c.noteRowId"
                       " FROM (SELECT DISTINCT noteRowId FROM NoteListChangeLog WHERE seq > ? AND seq <= ?) c"
                       " LEFT JOIN NoteListCD n ON n.rowid = c.noteRowId ORDER BY c.noteRowId"));
    rows->bind(1, QString::number(since));
    rows->bind(2, QString::number(changes->lastSequence));
    while (rows->next()) {
        if (rows->text(0).isNull()) {
            changes->removedRowIds.append(rows->integer(6));
        } else {
            const NoteListCD row = NoteListCD::fromRow(*rows);
            changes->notes.append(StoredNote{row.rowId, row.toRecord()});
        }
    }
    if (rows->failed()) {
        *error = m_context.lastError(QStringLiteral("The changed notes could not be read"));
        return false;
    }
    return true;
}

void NotesLSManager::fetchNoteChanges(std::optional<qint64> since, Completion<NoteChanges> completion) {
    core::Error error;
    NoteChanges changes;
    qint64 first = 0;
    if (!readChangeLogBounds(&changes.lastSequence, &first, &error))
        return WriteFinisher::failLater(error, completion);
    // The log reaches back to `since` when the entry right after it is still there (sequence
    // numbers run without gaps and pruning removes the oldest first).
    const auto reaches = [&since](qint64 last, qint64 oldest) { return *since <= last && oldest <= *since + 1; };
    bool complete = !since || !reaches(changes.lastSequence, first);
    if (!complete) {
        if (!readChangedSince(*since, &changes, &error))
            return WriteFinisher::failLater(error, completion);
        // A prune by another writer between the two reads leaves a hole: read everything.
        qint64 lastNow = 0;
        if (!readChangeLogBounds(&lastNow, &first, &error))
            return WriteFinisher::failLater(error, completion);
        complete = !reaches(lastNow, first);
    }
    if (complete) {
        changes = NoteChanges();
        if (!readAllStored(&changes, &error))
            return WriteFinisher::failLater(error, completion);
    }
    WriteFinisher::succeedLater(std::move(changes), completion);
}

void NotesLSManager::fetchNote(const QString& id, Completion<std::optional<Note>> completion) {
    m_rows.fetch(id, completion);
}

void NotesLSManager::addNote(const Note& note, bool sync, Completion<bool> completion) {
    std::optional<NoteListCD> found;
    core::Error error;
    if (!m_rows.findFirst(note.id, &found, &error))
        return WriteFinisher::failLater(error, completion);
    if (found)
        return completion(Result<bool>::success(true));
    if (!NoteListCD::fromRecord(note).insert(m_context, &error)
        || !WriteFinisher::recordPending(m_context, sync, NoteListCD::entityName, note.id, PendingKind::Upsert, &error)
        || !m_context.save(&error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::finish(sync, core::Notification::newNoteAdded, WriteFinisher::sender(m_cloudStore), std::move(completion));
}

void NotesLSManager::updateNoteContent(const Note& note, bool sync, Completion<bool> completion) {
    std::optional<NoteListCD> found;
    core::Error error;
    if (!m_rows.findFirst(note.id, &found, &error))
        return WriteFinisher::failLater(error, completion);
    if (found && !m_context.write(QStringLiteral("UPDATE NoteListCD SET content = ? WHERE rowid = ?"),
                                  {note.content.isNull() ? QStringLiteral("") : note.content,
                                   QString::number(found->rowId)},
                                  &error))
        return WriteFinisher::failLater(error, completion);
    // A note not stored has nothing to send.
    if ((found && !WriteFinisher::recordPending(m_context, sync, NoteListCD::entityName, note.id, PendingKind::Upsert, &error))
        || !m_context.save(&error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::finish(sync && found, core::Notification::noteModified, WriteFinisher::sender(m_cloudStore),
                          std::move(completion));
}

void NotesLSManager::deleteNote(const Note& note, Completion<bool> completion, bool sync) {
    std::optional<NoteListCD> found;
    core::Error error;
    if (!m_rows.findFirst(note.id, &found, &error))
        return WriteFinisher::failLater(error, completion);
    if (!found)
        return completion(Result<bool>::failure(notStored()));
    if (!m_rows.erase(found->rowId, &error)
        || !WriteFinisher::recordPending(m_context, sync, NoteListCD::entityName, note.id, PendingKind::Delete, &error)
        || !m_context.save(&error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::finish(sync, core::Notification::noteRemoved, WriteFinisher::sender(m_cloudStore), std::move(completion));
}

bool NotesLSManager::readByRowIds(const QList<qint64>& rowIds, QList<Note>* notes, core::Error* error) const {
    QJsonArray ids;
    for (qint64 rowId : rowIds)
        ids.append(rowId);
    auto rows = m_context.query(
        QStringLiteral("SELECT %1 FROM NoteListCD WHERE rowid IN (SELECT value FROM json_each(?)) ORDER BY rowid")
            .arg(NoteListCD::columns));
    rows->bind(1, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
    while (rows->next())
        notes->append(NoteListCD::fromRow(*rows).toRecord());
    if (rows->failed()) {
        *error = m_context.lastError(QStringLiteral("The notes could not be read"));
        return false;
    }
    return true;
}

void NotesLSManager::searchNotes(const QString& query, Completion<QList<Note>> completion) {
    if (query.isEmpty())
        return WriteFinisher::succeedLater(QList<Note>(), completion);
    const QString needle = query.toLower();
    // Titles come from the covering list index, so matching never pages through note contents;
    // only the matching notes are then read whole.
    auto rows = m_context.query(QStringLiteral("SELECT rowid, title FROM NoteListCD INDEXED BY NoteListCD_list"));
    QList<qint64> matches;
    while (rows->next()) {
        if (rows->text(1).toLower().contains(needle))
            matches.append(rows->integer(0));
    }
    core::Error error;
    if (rows->failed())
        return WriteFinisher::failLater(m_context.lastError(QStringLiteral("The notes could not be searched")),
                                        completion);
    QList<Note> notes;
    if (!matches.isEmpty() && !readByRowIds(matches, &notes, &error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::succeedLater(std::move(notes), completion);
}

} // namespace tivra::data

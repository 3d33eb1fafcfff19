#include "data/noteslsmanager.h"

#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/lsmanager.h"
#include "data/notepreview.h"
#include "data/recentlydeleted.h"
#include "data/storecontext.h"
#include "data/titletable.h"
#include "data/writefinisher.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <vector>

namespace tivra::data {

namespace {
/// `text`, or the empty text (never null) for none.
QString nonNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

/// The list columns of a note row with its preview, in the order `ListRows` reads them.
const QString listColumns = QStringLiteral("n.rowid, n.createdAt, n.folderId, n.id, n.title, p.preview");

/// Reads list rows selected with `listColumns`. The folder ids of one read share their text, made
/// once for a run of rows in the same folder (as an index on the folder gives them).
class ListRows final {
public:
    StoredNote read(const core::Statement& row) {
        StoredNote stored;
        stored.rowId = row.integer(0);
        stored.note.createdDate = row.text(1);
        stored.note.folderId = folderId(row.utf8(2));
        stored.note.id = row.text(3);
        stored.note.title = row.text(4);
        stored.note.preview = row.text(5);
        // An absent attribute shows as the empty text.
        for (QString* text :
             {&stored.note.createdDate, &stored.note.folderId, &stored.note.id, &stored.note.title}) {
            if (text->isNull())
                *text = QStringLiteral("");
        }
        return stored;
    }

private:
    QString folderId(QByteArrayView bytes) {
        if (m_hasLastFolder && bytes == QByteArrayView(m_lastFolderBytes))
            return m_lastFolder;
        QString text = QString::fromUtf8(bytes);
        const auto found = m_folders.constFind(text);
        if (found == m_folders.constEnd())
            m_folders.insert(text, text);
        else
            text = *found;
        m_hasLastFolder = true;
        m_lastFolderBytes = bytes.toByteArray();
        m_lastFolder = text;
        return text;
    }
    QHash<QString, QString> m_folders;
    bool m_hasLastFolder = false;
    QByteArray m_lastFolderBytes;
    QString m_lastFolder;
};

core::Error notStored() {
    return core::Error::component(
        NotesLSManager::errorDomain,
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

void NotesLSManager::fetchAllNotes(core::Completion<QList<Note>> completion) {
    auto rows =
        m_context.query(QStringLiteral("SELECT %1 FROM NoteListCD ORDER BY rowid").arg(NoteListCD::columns));
    QList<Note> notes;
    while (rows->next())
        notes.append(NoteListCD::fromRow(*rows).toRecord());
    if (rows->failed())
        return WriteFinisher::failLater(m_context.lastError(QStringLiteral("The notes could not be read")),
                                        completion);
    WriteFinisher::succeedLater(std::move(notes), completion);
}

bool NotesLSManager::readChangeLogBounds(qint64* last, qint64* first, core::Error* error) const {
    // The last sequence handed out stays in sqlite_sequence even when the log is pruned empty.
    auto rows = m_context.queryStored(QStringLiteral(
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

bool NotesLSManager::readEveryStored(NoteChanges* changes, core::Error* error) {
    // The sequence is read first: a change written in between is read again next time, which
    // only repeats what the rows already show.
    qint64 first = 0;
    if (!readChangeLogBounds(&changes->lastSequence, &first, error))
        return false;
    changes->complete = true;
    // Two straight scans, no content read: the list columns from the covering list index, then
    // the previews in rowid order, each made in place in the note of its rowid.
    QList<StoredNote>& notes = changes->notes;
    auto rows = m_context.queryStored(QStringLiteral("SELECT %1 FROM NoteListCD n INDEXED BY NoteListCD_list"
                                                     " LEFT JOIN (SELECT NULL AS preview) p")
                                          .arg(listColumns));
    ListRows reader;
    while (rows->next())
        notes.append(reader.read(*rows));
    // Rowids are mostly dense: a table by rowid finds a note at once; a sparse store searches.
    qint64 lowestRow = 0;
    qint64 highestRow = -1;
    for (const StoredNote& note : std::as_const(notes)) {
        lowestRow = std::min(lowestRow, note.rowId);
        highestRow = std::max(highestRow, note.rowId);
    }
    std::vector<qint32> noteAt;
    std::vector<std::pair<qint64, qint32>> byRow;
    if (lowestRow >= 0 && highestRow < 4 * notes.size() + 4096) {
        noteAt.assign(size_t(highestRow + 1), -1);
        for (qsizetype i = 0; i < notes.size(); ++i)
            noteAt[size_t(notes.at(i).rowId)] = qint32(i);
    } else {
        byRow.reserve(size_t(notes.size()));
        for (qsizetype i = 0; i < notes.size(); ++i)
            byRow.emplace_back(notes.at(i).rowId, qint32(i));
        std::sort(byRow.begin(), byRow.end());
    }
    const auto noteOf = [&](qint64 rowId) -> qint32 {
        if (noteAt.empty() || rowId < 0 || rowId > highestRow) {
            const auto found = std::lower_bound(byRow.cbegin(), byRow.cend(), std::pair(rowId, qint32(-1)));
            return found != byRow.cend() && found->first == rowId ? found->second : -1;
        }
        return noteAt[size_t(rowId)];
    };
    auto stored = m_context.queryStored(
        QStringLiteral("SELECT noteRowId, preview FROM NoteListPreview ORDER BY noteRowId"));
    while (stored->next()) {
        if (const qint32 at = noteOf(stored->integer(0)); at >= 0)
            notes[at].note.preview = stored->text(1);
    }
    if (stored->failed() || rows->failed()) {
        *error = m_context.lastError(QStringLiteral("The notes could not be read"));
        return false;
    }
    completePreviews(&changes->notes);
    return true;
}

void NotesLSManager::completePreviews(QList<StoredNote>* notes) {
    // Notes written by another program (or before previews were kept) have none yet: they get it
    // from their content, read for them alone a few at a time, and it is stored for the next read.
    QList<qsizetype> missing;
    for (qsizetype i = 0; i < notes->size(); ++i) {
        if (notes->at(i).note.preview.isNull())
            missing.append(i);
    }
    constexpr qsizetype batch = 256;
    for (qsizetype from = 0; from < missing.size(); from += batch)
        completePreviews(notes, missing.mid(from, batch));
}

void NotesLSManager::completePreviews(QList<StoredNote>* notes, const QList<qsizetype>& positions) {
    QJsonArray ids;
    QHash<qint64, qsizetype> byRow;
    for (qsizetype i : positions) {
        ids.append(notes->at(i).rowId);
        byRow.insert(notes->at(i).rowId, i);
        (*notes)[i].note.preview = QStringLiteral(""); // a row gone meanwhile shows none
    }
    auto rows = m_context.queryStored(QStringLiteral(
        "SELECT rowid, content FROM NoteListCD WHERE rowid IN (SELECT value FROM json_each(?))"));
    rows->bind(1, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
    QHash<qint64, QString> contents;
    while (rows->next()) {
        const qint64 rowId = rows->integer(0);
        contents.insert(rowId, rows->text(1));
        (*notes)[byRow.value(rowId)].note.preview = nonNull(NotePreview::text(contents.value(rowId)));
    }
    if (rows->failed() || m_context.hasChanges())
        return; // shown from the content this time; stored another time
    core::Error error;
    bool stored = true;
    for (auto it = contents.cbegin(); stored && it != contents.cend(); ++it) {
        // Only while the content is still the one read: a writer in between stored its own.
        stored = m_context.write(
            QStringLiteral("INSERT OR REPLACE INTO NoteListPreview (noteRowId, preview)"
                           " SELECT rowid, ? FROM NoteListCD WHERE rowid = ? AND content IS ?"),
            {notes->at(byRow.value(it.key())).note.preview, QString::number(it.key()), it.value()}, &error);
    }
    if (stored)
        m_context.save(&error);
}

bool NotesLSManager::readChangedSince(qint64 since, NoteChanges* changes, core::Error* error) {
    // Each changed rowid once, with the row as stored now (no row: deleted).
    auto rows = m_context.queryStored(
        QStringLiteral("SELECT %1, c.noteRowId"
                       " FROM (SELECT DISTINCT noteRowId FROM NoteListChangeLog WHERE seq > ? AND seq <= ?) c"
                       " LEFT JOIN NoteListCD n ON n.rowid = c.noteRowId"
                       " LEFT JOIN NoteListPreview p ON p.noteRowId = n.rowid ORDER BY c.noteRowId")
            .arg(listColumns));
    rows->bind(1, QString::number(since));
    rows->bind(2, QString::number(changes->lastSequence));
    ListRows reader;
    while (rows->next()) {
        if (rows->text(0).isNull())
            changes->removedRowIds.append(rows->integer(6));
        else
            changes->notes.append(reader.read(*rows));
    }
    if (rows->failed()) {
        *error = m_context.lastError(QStringLiteral("The changed notes could not be read"));
        return false;
    }
    completePreviews(&changes->notes);
    return true;
}

bool NotesLSManager::readNoteChanges(std::optional<qint64> since, NoteChanges* changes, core::Error* error) {
    qint64 first = 0;
    if (!readChangeLogBounds(&changes->lastSequence, &first, error))
        return false;
    // The log reaches back to `since` when the entry right after it is still there (sequence
    // numbers run without gaps and pruning removes the oldest first).
    const auto reaches = [&since](qint64 last, qint64 oldest) {
        return *since <= last && oldest <= *since + 1;
    };
    bool complete = !since || !reaches(changes->lastSequence, first);
    if (!complete) {
        if (!readChangedSince(*since, changes, error))
            return false;
        // A prune by another writer between the two reads leaves a hole: read everything.
        qint64 lastNow = 0;
        if (!readChangeLogBounds(&lastNow, &first, error))
            return false;
        complete = !reaches(lastNow, first);
    }
    if (complete) {
        *changes = NoteChanges();
        if (!readEveryStored(changes, error))
            return false;
    }
    return true;
}

void NotesLSManager::fetchNoteChanges(std::optional<qint64> since, core::Completion<NoteChanges> completion) {
    core::Error error;
    NoteChanges changes;
    if (!readNoteChanges(since, &changes, &error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::succeedLater(std::move(changes), completion);
}

void NotesLSManager::fetchNoteChangesOnWriter(std::optional<qint64> since,
                                              core::Completion<NoteChanges> completion) {
    m_context.readInBackground<NoteChanges>(
        [since](StoreContext& context, NoteChanges* changes, core::Error* error) {
            return NotesLSManager(context).readNoteChanges(since, changes, error);
        },
        std::move(completion));
}

bool NotesLSManager::readAllStored(StoreContext& context, NoteChanges* changes, core::Error* error) {
    return NotesLSManager(context).readNoteChanges(std::nullopt, changes, error);
}

bool NotesLSManager::readFolderStored(StoreContext& context, const QString& folderId, NoteChanges* changes,
                                      core::Error* error) {
    *changes = NoteChanges();
    changes->complete = true;
    // A few notes of one folder: each finds its preview by rowid.
    auto rows = context.queryStored(QStringLiteral("SELECT %1 FROM NoteListCD n INDEXED BY NoteListCD_list"
                                                   " LEFT JOIN NoteListPreview p ON p.noteRowId = n.rowid"
                                                   " WHERE n.folderId = ?")
                                        .arg(listColumns));
    rows->bind(1, folderId);
    ListRows reader;
    while (rows->next())
        changes->notes.append(reader.read(*rows));
    if (rows->failed()) {
        *error = context.lastError(QStringLiteral("The notes of a folder could not be read"));
        return false;
    }
    NotesLSManager(context).completePreviews(&changes->notes);
    return true;
}

bool NotesLSManager::readNoteCounts(StoreContext& context, QHash<QString, int>* counts, core::Error* error) {
    counts->clear();
    auto rows = context.queryStored(QStringLiteral("SELECT folderId, count(*) FROM NoteListCD"
                                                   " INDEXED BY NoteListCD_list GROUP BY folderId"));
    while (rows->next())
        (*counts)[nonNull(rows->text(0))] += int(rows->integer(1));
    if (rows->failed()) {
        *error = context.lastError(QStringLiteral("The notes could not be counted"));
        return false;
    }
    return true;
}

void NotesLSManager::fetchNote(const QString& id, core::Completion<std::optional<Note>> completion) {
    // Read on the store's writer, after the changes queued before it, so that the main thread
    // never waits for a save in progress.
    m_context.readInBackground<std::optional<Note>>(
        [id](StoreContext& context, std::optional<Note>* note, core::Error* error) {
            return NotesLSManager(context).readNote(id, note, error);
        },
        std::move(completion));
}

bool NotesLSManager::readNote(const QString& id, std::optional<Note>* note, core::Error* error) const {
    std::optional<NoteListCD> found;
    if (!m_rows.findFirst(id, &found, error))
        return false;
    note->reset();
    if (found)
        *note = found->toRecord();
    return true;
}

bool NotesLSManager::readNoteAt(qint64 rowId, std::optional<Note>* note, core::Error* error) const {
    auto rows =
        m_context.query(QStringLiteral("SELECT %1 FROM NoteListCD WHERE rowid = ?").arg(NoteListCD::columns));
    rows->bind(1, QString::number(rowId));
    note->reset();
    if (rows->next())
        *note = NoteListCD::fromRow(*rows).toRecord();
    if (rows->failed()) {
        *error = m_context.lastError(QStringLiteral("The note could not be read"));
        return false;
    }
    return true;
}

bool NotesLSManager::storePreview(StoreContext& context, const QString& rowId, const QString& content,
                                  core::Error* error) {
    return context.write(
        QStringLiteral("INSERT OR REPLACE INTO NoteListPreview (noteRowId, preview) VALUES (%1, ?)")
            .arg(rowId),
        {nonNull(NotePreview::text(content))}, error);
}

void NotesLSManager::addNote(const Note& note, bool sync, core::Completion<bool> completion) {
    // A note stored already completes at once; one still being written is found by the writer.
    std::optional<NoteListCD> found;
    core::Error error;
    if (!m_rows.findFirstStored(note.id, &found, &error))
        return WriteFinisher::failLater(error, completion);
    if (found)
        return completion(core::Result<bool>::success(true));
    // Stored on the store's writer, in order with every other change, so that many notes arriving
    // at once (a first cloud delivery) never hold up the main thread with their saves. The writer
    // looks again: another process may have stored the id meanwhile.
    auto added = std::make_shared<Added>();
    writeNote(
        note.id, sync,
        [note, sync, added](StoreContext& context, core::Error* error) {
            return NotesLSManager(context).insertNew(note, sync, added.get(), error);
        },
        [this, id = note.id, sync, added,
         completion = std::move(completion)](const core::Result<void>& saved) {
            if (!saved.isSuccess())
                return completion(core::Result<bool>::failure(saved.error()));
            if (added->alreadyStored)
                return completion(core::Result<bool>::success(true));
            if (added->leftRecentlyDeleted)
                emit recentlyDeletedChanged();
            WriteFinisher::finishNow(
                sync, [this, &id] { emit notesAdded({id}); }, WriteFinisher::sender(m_cloudStore),
                completion);
        });
}

void NotesLSManager::writeNote(const QString& id, bool sync, StoreWriter::Job job, StoreWriter::Done done) {
    if (sync)
        PendingChanges::shared().expect(NoteListCD::entityName, id);
    m_context.writeInBackground(std::move(job),
                                [id, sync, done = std::move(done)](const core::Result<void>& saved) {
                                    if (sync)
                                        PendingChanges::shared().arrived(NoteListCD::entityName, id);
                                    done(saved);
                                });
}

bool NotesLSManager::insertNew(const Note& note, bool sync, Added* added, core::Error* error) {
    std::optional<NoteListCD> found;
    if (!m_rows.findFirst(note.id, &found, error))
        return false;
    added->alreadyStored = found.has_value();
    return added->alreadyStored ||
           (NoteListCD::fromRecord(note).insert(m_context, error) &&
            storePreview(m_context, QStringLiteral("last_insert_rowid()"), note.content, error) &&
            RecentlyDeleted(m_context).forget(note.id, &added->leftRecentlyDeleted, error) &&
            WriteFinisher::recordPending(m_context, sync, NoteListCD::entityName, note.id,
                                         PendingKind::Upsert, error));
}

void NotesLSManager::updateNoteContent(const Note& note, bool sync, core::Completion<bool> completion) {
    // Writing a large content takes milliseconds: it runs on the store's writer, in order with
    // every other change, and completes once it is saved.
    // With cloud sync on, a user's change comes back from the writer as recorded, carrying the
    // record as stored: the cloud store seals that, and reads nothing back.
    auto found = std::make_shared<bool>(false);
    auto recorded = std::make_shared<PendingChange>();
    const bool carry = sync && m_cloudStore && cloudSync();
    writeNote(
        note.id, sync,
        [id = note.id, content = nonNull(note.content), sync, found,
         recorded = carry ? recorded : nullptr](StoreContext& context, core::Error* error) {
            return writeContent(context, id, content, sync, found.get(), recorded.get(), error);
        },
        [this, id = note.id, sync, found, recorded,
         completion = std::move(completion)](const core::Result<void>& saved) {
            if (!saved.isSuccess())
                return completion(core::Result<bool>::failure(saved.error()));
            std::function<void()> send;
            if (NoteCloudStore* store = m_cloudStore)
                send = [store, change = std::move(*recorded)] { store->sendRecorded(change); };
            // Already on the main queue in the writer's order: finished now, so the outcome
            // comes before that of any change asked for after it.
            WriteFinisher::finishNow(
                sync && *found, [this, &id] { emit notesChanged({id}); }, send, completion);
        });
}

void NotesLSManager::takeInDelivered(const Note& note, bool overwrite, core::Completion<bool> completion) {
    struct TakenIn {
        enum class Change { None, Added, Modified } change = Change::None;
        bool holds = false;
        Added added;
    };
    auto taken = std::make_shared<TakenIn>();
    m_context.writeInBackground(
        [note, overwrite, taken](StoreContext& context, core::Error* error) {
            NotesLSManager repository(context);
            std::optional<NoteListCD> found;
            if (!repository.m_rows.findFirst(note.id, &found, error))
                return false;
            if (!found) {
                taken->change = TakenIn::Change::Added;
                taken->holds = true;
                return repository.insertNew(note, false, &taken->added, error);
            }
            const bool differs = found->toRecord().content != note.content;
            taken->holds = !differs || overwrite;
            if (!differs || !overwrite)
                return true;
            taken->change = TakenIn::Change::Modified;
            bool written = false;
            return writeContent(context, note.id, nonNull(note.content), false, &written, nullptr, error);
        },
        [this, id = note.id, taken, completion = std::move(completion)](const core::Result<void>& saved) {
            if (!saved.isSuccess())
                return completion(core::Result<bool>::failure(saved.error()));
            switch (taken->change) {
            case TakenIn::Change::None:
                break;
            case TakenIn::Change::Added:
                if (taken->added.alreadyStored)
                    break;
                if (taken->added.leftRecentlyDeleted)
                    emit recentlyDeletedChanged();
                emit notesAdded({id});
                break;
            case TakenIn::Change::Modified:
                emit notesChanged({id});
                break;
            }
            completion(core::Result<bool>::success(taken->holds));
        });
}

bool NotesLSManager::updateNoteContentNow(const Note& note, bool sync, core::Error* error) {
    bool found = false;
    if (writeContent(m_context, note.id, nonNull(note.content), sync, &found, nullptr, error) &&
        m_context.save(error))
        return true;
    m_context.rollback();
    return false;
}

bool NotesLSManager::writeContent(StoreContext& context, const QString& id, const QString& content, bool sync,
                                  bool* found, PendingChange* recorded, core::Error* error) {
    // The first row of the id, found in the id index alone: its content is not read.
    auto rows =
        context.query(QStringLiteral("SELECT rowid FROM NoteListCD WHERE id = ? ORDER BY rowid LIMIT 1"));
    rows->bind(1, id.isNull() ? QStringLiteral("") : id);
    *found = rows->next();
    if (rows->failed()) {
        *error = context.lastError(QStringLiteral("The note could not be looked up"));
        return false;
    }
    // A note not stored has nothing to write or send.
    if (!*found)
        return true;
    const QString rowId = QString::number(rows->integer(0));
    rows.reset();
    if (!context.write(QStringLiteral("UPDATE NoteListCD SET content = ? WHERE rowid = ?"), {content, rowId},
                       error) ||
        !storePreview(context, rowId, content, error))
        return false;
    if (!sync || !recorded)
        return WriteFinisher::recordPending(context, sync, NoteListCD::entityName, id, PendingKind::Upsert,
                                            error);
    if (!PendingChanges(context).record(NoteListCD::entityName, id, PendingKind::Upsert, recorded, error))
        return false;
    // The rest of the record as this transaction holds it: the row was just written, so its pages
    // are at hand; the content is the text written.
    auto row = context.query(
        QStringLiteral("SELECT %1 FROM NoteListCD WHERE rowid = ?").arg(NoteListCD::columnsWithoutContent));
    row->bind(1, rowId);
    if (!row->next()) {
        *error = context.lastError(QStringLiteral("The note written could not be read"));
        return false;
    }
    NoteListCD stored = NoteListCD::fromRow(*row);
    stored.content = content;
    recorded->record = stored.toRecord().encoded();
    return true;
}

void NotesLSManager::deleteNote(const Note& note, core::Completion<bool> completion, bool sync) {
    std::optional<NoteListCD> found;
    core::Error error;
    if (!m_rows.findFirst(note.id, &found, &error))
        return WriteFinisher::failLater(error, completion);
    if (!found)
        return completion(core::Result<bool>::failure(notStored()));
    if (!RecentlyDeleted(m_context).keep(*found, &error) || !m_rows.erase(found->rowId, &error) ||
        !WriteFinisher::recordPending(m_context, sync, NoteListCD::entityName, note.id, PendingKind::Delete,
                                      &error) ||
        !m_context.save(&error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::finish(
        sync,
        [this, id = note.id] {
            emit recentlyDeletedChanged();
            emit notesRemoved({id});
        },
        WriteFinisher::sender(m_cloudStore), std::move(completion));
}

void NotesLSManager::restoreNote(const QString& id, bool sync, core::Completion<Note> completion) {
    RecentlyDeleted trash(m_context);
    std::optional<Note> note;
    core::Error error;
    if (!trash.readNote(id, &note, nullptr, &error))
        return WriteFinisher::failLater(error, completion);
    if (!note)
        return completion(core::Result<Note>::failure(RecentlyDeleted::notKept(id)));
    std::optional<NoteListCD> stored;
    if (!m_rows.findFirst(note->id, &stored, &error))
        return WriteFinisher::failLater(error, completion);
    if (stored)
        return completion(core::Result<Note>::failure(core::Error::component(
            errorDomain, QStringLiteral("A note with id %1 is stored already").arg(note->id))));
    // Back into its folder while that is still there; Quick Notes takes it otherwise.
    if (note->folderId != quickNotesFolderId) {
        std::optional<FolderListCD> folder;
        if (!EntityRows<FolderListCD>(m_context, QStringLiteral("folder"))
                 .findFirst(note->folderId, &folder, &error))
            return WriteFinisher::failLater(error, completion);
        if (!folder)
            note->folderId = quickNotesFolderId;
    }
    if (!NoteListCD::fromRecord(*note).insert(m_context, &error) ||
        !storePreview(m_context, QStringLiteral("last_insert_rowid()"), note->content, &error) ||
        !trash.forget(note->id, nullptr, &error) ||
        !WriteFinisher::recordPending(m_context, sync, NoteListCD::entityName, note->id, PendingKind::Upsert,
                                      &error) ||
        !m_context.save(&error))
        return WriteFinisher::failLater(error, completion);
    core::performOnMain([this, note = *note, sync, send = WriteFinisher::sender(m_cloudStore), completion] {
        emit recentlyDeletedChanged();
        emit notesAdded({note.id});
        completion(core::Result<Note>::success(note));
        if (sync && send)
            send();
    });
}

bool NotesLSManager::readByRowIds(const QList<qint64>& rowIds, QList<Note>* notes, core::Error* error) const {
    QJsonArray ids;
    for (qint64 rowId : rowIds)
        ids.append(rowId);
    auto rows = m_context.query(
        QStringLiteral(
            "SELECT %1 FROM NoteListCD WHERE rowid IN (SELECT value FROM json_each(?)) ORDER BY rowid")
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

void NotesLSManager::searchNotes(const QString& query, core::Completion<QList<Note>> completion) {
    if (query.isEmpty())
        return WriteFinisher::succeedLater(QList<Note>(), completion);
    // Titles come from the covering list index, so matching never pages through note contents;
    // only the matching notes are then read whole.
    TitleTable titles;
    if (!titles.read(*m_context.query(TitleTable::listQuery)))
        return WriteFinisher::failLater(
            m_context.lastError(QStringLiteral("The notes could not be searched")), completion);
    QList<qsizetype> found;
    titles.find(query, &found);
    QList<qint64> matches;
    matches.reserve(found.size());
    for (qsizetype i : std::as_const(found))
        matches.append(titles.rowId(i));
    core::Error error;
    QList<Note> notes;
    if (!matches.isEmpty() && !readByRowIds(matches, &notes, &error))
        return WriteFinisher::failLater(error, completion);
    WriteFinisher::succeedLater(std::move(notes), completion);
}

} // namespace tivra::data

#include "data/storeschema.h"

#include "core/statement.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace tivra::data {

namespace {

const QString sqliteDomain = QStringLiteral("SQLite");

/// SQLite's last failure on `db`, described as "`what` (what SQLite said)".
core::Error failure(sqlite3* db, const QString& what) {
    return core::Error{sqliteDomain,
                       sqlite3_extended_errcode(db),
                       what + QStringLiteral(" (") + QString::fromUtf8(sqlite3_errmsg(db)) + QLatin1Char(')'),
                       {}};
}

bool exec(sqlite3* db, const QString& sql) {
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

/// The steps of the notes store, oldest first.
///
/// To change the layout (a new column, table, index or trigger, or a backfill), add a step at the
/// end with the next version number and the SQL that takes a store of the version before to it
/// (`ALTER TABLE NoteListCD ADD COLUMN pinned INTEGER NOT NULL DEFAULT 0;`, say, then any UPDATE
/// that fills it in). Never edit a step that has been released: stores out there are at its
/// version already and would never see the edit. The steps run in one transaction, so a step may
/// rely on every step before it and must not open or end a transaction itself. Add a fixture of
/// the layout before the change under tests/data/fixtures/ (see its README) and a row for it in
/// tst_localstore's table of layouts, so opening a store of that layout stays tested.
QList<StoreSchema::Step> notesSteps() {
    return {
        // 1: the layout every version before stores carried a version wrote, each table created
        // only when missing, so that a store of any of their layouts (each added tables, triggers
        // and indexes to the one before) is brought to it. Rows keep insertion order (rowid).
        // Lookups by id and the lists read through indexes, so listing and finding notes never
        // pages through note contents.
        {1,
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS FolderListCD (createdAt TEXT, id TEXT, name TEXT);"
             "CREATE TABLE IF NOT EXISTS NoteListCD (content TEXT, createdAt TEXT, folderId TEXT, id TEXT, "
             "title TEXT);"
             "CREATE INDEX IF NOT EXISTS FolderListCD_id ON FolderListCD (id);"
             "CREATE INDEX IF NOT EXISTS NoteListCD_id ON NoteListCD (id);"
             "CREATE INDEX IF NOT EXISTS NoteListCD_list ON NoteListCD (folderId, createdAt, id, title);"
             // A change log derived from the note rows: every insert, update and delete appends
             // the row's rowid, whichever connection or process wrote it, so readers can catch up
             // on what changed since the last sequence number they saw instead of rereading every
             // note. The log prunes itself every 1,000 entries, keeping at least the last 10,000.
             "CREATE TABLE IF NOT EXISTS NoteListChangeLog (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
             "noteRowId INTEGER);"
             "CREATE TRIGGER IF NOT EXISTS NoteListCD_logInsert AFTER INSERT ON NoteListCD"
             " BEGIN INSERT INTO NoteListChangeLog (noteRowId) VALUES (NEW.rowid); END;"
             "CREATE TRIGGER IF NOT EXISTS NoteListCD_logUpdate AFTER UPDATE ON NoteListCD BEGIN"
             " INSERT INTO NoteListChangeLog (noteRowId) VALUES (OLD.rowid);"
             " INSERT INTO NoteListChangeLog (noteRowId) SELECT NEW.rowid WHERE NEW.rowid <> OLD.rowid; "
             "END;"
             "CREATE TRIGGER IF NOT EXISTS NoteListCD_logDelete AFTER DELETE ON NoteListCD"
             " BEGIN INSERT INTO NoteListChangeLog (noteRowId) VALUES (OLD.rowid); END;"
             "CREATE TRIGGER IF NOT EXISTS NoteListChangeLog_prune AFTER INSERT ON NoteListChangeLog"
             " WHEN NEW.seq % 1000 = 0"
             " BEGIN DELETE FROM NoteListChangeLog WHERE seq <= NEW.seq - 10000; END;"
             // The lists' preview of each note's content, so that listing notes never reads a
             // content. Whoever writes a note row, a content change or a delete drops its preview
             // (a row whose rowid is used again starts without one); the note repository stores
             // the new preview in the same save, and a note found without one (every note of a
             // store from before previews) gets it from its content when next read.
             "CREATE TABLE IF NOT EXISTS NoteListPreview (noteRowId INTEGER PRIMARY KEY, preview TEXT NOT "
             "NULL);"
             "CREATE TRIGGER IF NOT EXISTS NoteListCD_previewInsert AFTER INSERT ON NoteListCD"
             " BEGIN DELETE FROM NoteListPreview WHERE noteRowId = NEW.rowid; END;"
             "CREATE TRIGGER IF NOT EXISTS NoteListCD_previewUpdate AFTER UPDATE OF content ON NoteListCD "
             "BEGIN"
             " DELETE FROM NoteListPreview WHERE noteRowId = OLD.rowid;"
             " DELETE FROM NoteListPreview WHERE noteRowId = NEW.rowid; END;"
             "CREATE TRIGGER IF NOT EXISTS NoteListCD_previewDelete AFTER DELETE ON NoteListCD"
             " BEGIN DELETE FROM NoteListPreview WHERE noteRowId = OLD.rowid; END;"
             // The local changes the cloud has not acknowledged yet (PendingChanges).
             "CREATE TABLE IF NOT EXISTS CloudPendingChange (entity TEXT NOT NULL, recordId TEXT NOT NULL,"
             " kind TEXT NOT NULL, sequence INTEGER NOT NULL, refused TEXT,"
             " PRIMARY KEY (entity, recordId));"
             // The cloud documents opened already, so that they are not opened again
             // (OpenedDocuments); a record's documents are forgotten whenever its row is updated
             // or deleted.
             "CREATE TABLE IF NOT EXISTS CloudOpenedDocument (entity TEXT NOT NULL, path TEXT NOT NULL,"
             " uid TEXT NOT NULL, recordId TEXT NOT NULL, digest TEXT NOT NULL, problem TEXT,"
             " PRIMARY KEY (entity, path, uid));"
             "CREATE INDEX IF NOT EXISTS CloudOpenedDocument_record ON CloudOpenedDocument (entity, "
             "recordId);"
             "CREATE TRIGGER IF NOT EXISTS FolderListCD_forgetOpenedUpdate AFTER UPDATE ON FolderListCD BEGIN"
             " DELETE FROM CloudOpenedDocument WHERE entity = 'FolderListCD' AND recordId = OLD.id; END;"
             "CREATE TRIGGER IF NOT EXISTS FolderListCD_forgetOpenedDelete AFTER DELETE ON FolderListCD BEGIN"
             " DELETE FROM CloudOpenedDocument WHERE entity = 'FolderListCD' AND recordId = OLD.id; END;"
             "CREATE TRIGGER IF NOT EXISTS NoteListCD_forgetOpenedUpdate AFTER UPDATE ON NoteListCD BEGIN"
             " DELETE FROM CloudOpenedDocument WHERE entity = 'NoteListCD' AND recordId = OLD.id; END;"
             "CREATE TRIGGER IF NOT EXISTS NoteListCD_forgetOpenedDelete AFTER DELETE ON NoteListCD BEGIN"
             " DELETE FROM CloudOpenedDocument WHERE entity = 'NoteListCD' AND recordId = OLD.id; END;"
             // The content search's index (NoteContentIndex). Which note rows changed since the
             // index last caught up: one row each, written by triggers in every connection and
             // process that writes notes.
             "CREATE TABLE IF NOT EXISTS NoteTextPending (noteRowId INTEGER PRIMARY KEY);"
             "CREATE TRIGGER IF NOT EXISTS NoteListCD_textInsert AFTER INSERT ON NoteListCD"
             " BEGIN INSERT OR IGNORE INTO NoteTextPending (noteRowId) VALUES (NEW.rowid); END;"
             "CREATE TRIGGER IF NOT EXISTS NoteListCD_textUpdate AFTER UPDATE ON NoteListCD BEGIN"
             " INSERT OR IGNORE INTO NoteTextPending (noteRowId) VALUES (OLD.rowid);"
             " INSERT OR IGNORE INTO NoteTextPending (noteRowId) VALUES (NEW.rowid); END;"
             "CREATE TRIGGER IF NOT EXISTS NoteListCD_textDelete AFTER DELETE ON NoteListCD"
             " BEGIN INSERT OR IGNORE INTO NoteTextPending (noteRowId) VALUES (OLD.rowid); END;"
             // The words of each indexed note (by the note's rowid) and the index over them.
             "CREATE TABLE IF NOT EXISTS NoteText (rowid INTEGER PRIMARY KEY, id TEXT, title TEXT, createdAt "
             "TEXT, folderId TEXT, body TEXT);"
             // Newest first, with the titles at hand for checking.
             "CREATE INDEX IF NOT EXISTS NoteText_newest ON NoteText (createdAt, title);"
             "CREATE VIRTUAL TABLE IF NOT EXISTS NoteTextIndex USING fts5(title, body, content='NoteText',"
             " content_rowid='rowid', tokenize='trigram', detail=none);"
             // Which words stand next to each other in each note (see NoteWordPairs), and every
             // word that was ever indexed, forwards and backwards.
             "CREATE VIRTUAL TABLE IF NOT EXISTS NoteTextPairs USING fts5(pairs, content='', "
             "tokenize='ascii',"
             " detail=none);"
             "CREATE TABLE IF NOT EXISTS NoteTextWords (word TEXT PRIMARY KEY, backwards TEXT NOT NULL) "
             "WITHOUT ROWID;"
             "CREATE INDEX IF NOT EXISTS NoteTextWords_backwards ON NoteTextWords (backwards);"
             // The make of the index's contents: an index built by an older make is built anew,
             // on a worker, the next time a search needs it (not here: that reads every note).
             "CREATE TABLE IF NOT EXISTS NoteTextFormat (version INTEGER NOT NULL);"
             // How far the first build got: no row until it starts (a store from before the
             // index has it built on first use).
             "CREATE TABLE IF NOT EXISTS NoteTextBuild (builtUpTo INTEGER NOT NULL, complete INTEGER NOT "
             "NULL);"
             // The deleted notes, kept for a while (RecentlyDeleted). The deletion time is in the
             // note date form: fixed width, so comparing the texts orders them in time.
             "CREATE TABLE IF NOT EXISTS RecentlyDeletedNote (id TEXT PRIMARY KEY, title TEXT,"
             " createdAt TEXT, content TEXT, folderId TEXT, preview TEXT, deletedAt TEXT NOT NULL);"
             "CREATE INDEX IF NOT EXISTS RecentlyDeletedNote_deletedAt ON RecentlyDeletedNote (deletedAt);")},
    };
}

} // namespace

StoreSchema::StoreSchema(QList<Step> steps) : m_steps(std::move(steps)) {
    for (int i = 0; i < m_steps.size(); ++i)
        Q_ASSERT(m_steps.at(i).version == i + 1);
}

const StoreSchema& StoreSchema::notes() {
    static const StoreSchema schema(notesSteps());
    return schema;
}

bool StoreSchema::versionOf(sqlite3* db, int* version, core::Error* error) {
    core::Statement read(db, "PRAGMA user_version");
    if (!read.next()) {
        if (error)
            *error = failure(db, QStringLiteral("its version cannot be read"));
        return false;
    }
    *version = int(read.integer(0));
    return true;
}

bool StoreSchema::checkNotNewer(sqlite3* db, core::Error* error) const {
    int version = 0;
    if (!versionOf(db, &version, error))
        return false;
    if (version <= currentVersion())
        return true;
    if (error)
        *error = core::Error::component(
            errorDomain,
            QStringLiteral("it was written by a newer version of Tivra Note (its layout is version "
                           "%1; this version knows layouts up to %2) and is left as it is")
                .arg(version)
                .arg(currentVersion()));
    return false;
}

bool StoreSchema::notBroughtUpToDate(int from, core::Error* error) const {
    if (error)
        error->description =
            QStringLiteral("it could not be brought from version %1 to %2: %3; it is left as it was")
                .arg(from)
                .arg(currentVersion())
                .arg(error->description);
    return false;
}

bool StoreSchema::bringUpToDate(sqlite3* db, core::Error* error, int* stepsRun) const {
    if (stepsRun)
        *stepsRun = 0;
    int version = 0;
    if (!checkNotNewer(db, error) || !versionOf(db, &version, error))
        return false;
    if (version == currentVersion())
        return true;
    // A file that cannot be written keeps its version; its layout may need nothing written
    // (every table there already), which running the steps and undoing them tells.
    const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
    if (!exec(db, readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))) {
        if (error)
            *error = failure(db, QStringLiteral("it could not be brought up to date"));
        return false;
    }
    // Another connection may have brought it up to date while this one waited for the lock.
    if (!checkNotNewer(db, error) || !versionOf(db, &version, error) || version == currentVersion()) {
        exec(db, QStringLiteral("ROLLBACK"));
        return version == currentVersion();
    }
    const int from = version;
    int ran = 0;
    for (const Step& step : m_steps) {
        if (step.version <= from)
            continue;
        if (!exec(db, step.sql)) {
            if (error)
                *error = failure(db, QStringLiteral("step %1 failed").arg(step.version));
            exec(db, QStringLiteral("ROLLBACK"));
            return notBroughtUpToDate(from, error);
        }
        ++ran;
    }
    if (readOnly) {
        exec(db, QStringLiteral("ROLLBACK"));
        return true;
    }
    if (!exec(db, QStringLiteral("PRAGMA user_version = %1").arg(currentVersion())) ||
        !exec(db, QStringLiteral("COMMIT"))) {
        if (error)
            *error = failure(db, QStringLiteral("its new version could not be saved"));
        exec(db, QStringLiteral("ROLLBACK"));
        return notBroughtUpToDate(from, error);
    }
    if (stepsRun)
        *stepsRun = ran;
    return true;
}

core::Result<QString> StoreSchema::keepCopy(sqlite3* db, const QString& path) {
    const QString stem = path + QStringLiteral(".update-failed-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target;
    for (int attempt = 1; attempt < 1000 && target.isEmpty(); ++attempt) {
        const QString candidate = attempt == 1 ? stem : stem + QStringLiteral("-%1").arg(attempt);
        // Created here, readable by its owner only, so that no other file is ever written over.
        const int fd =
            ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return core::Result<QString>::failure(core::Error::component(
                errorDomain, QStringLiteral("%1 could not be created: %2")
                                 .arg(candidate, QString::fromLocal8Bit(std::strerror(errno)))));
        }
        ::close(fd);
        target = candidate;
    }
    if (target.isEmpty())
        return core::Result<QString>::failure(core::Error::component(
            errorDomain, QStringLiteral("no free name to keep a copy of %1").arg(path)));
    // SQLite's own copy: a consistent picture of the store, whatever its write-ahead log holds.
    sqlite3* copy = nullptr;
    bool copied = sqlite3_open_v2(QFile::encodeName(target).constData(), &copy, SQLITE_OPEN_READWRITE,
                                  nullptr) == SQLITE_OK;
    if (copied) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db, "main");
        copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
    }
    const core::Error why = failure(copy ? copy : db, QStringLiteral("%1 could not be written").arg(target));
    sqlite3_close(copy);
    if (!copied) {
        QFile::remove(target);
        return core::Result<QString>::failure(why);
    }
    return core::Result<QString>::success(target);
}

} // namespace tivra::data

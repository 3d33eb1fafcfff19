#pragma once

#include "core/error.h"
#include "core/result.h"
#include "core/supersedingworker.h"
#include "data/notelistitem.h"
#include "data/titletable.h"

#include <QList>
#include <QString>

struct sqlite3;

namespace tivra::data {

/// Title searches of the local store on a worker thread of its own, over a read-only connection
/// of its own, so a search never holds up the main thread. Matching is that of `TitleTable`, as for
/// `NotesLSManager::searchNotes`; it sees what the store has saved. The matches come as list items
/// without preview: no content is read.
///
/// The worker keeps a `TitleTable` in memory, read whole at the first search and then brought up
/// to date from the store's note change log before each search, so a search scans memory instead
/// of the store.
///
/// Searches run one at a time in the order they were started, and their completions run on the
/// main thread in that order. A search that a newer one supersedes before it has finished is
/// dropped: its completion never runs, so a result never arrives after a newer one.
class NoteTitleSearch final {
public:
    /// A searcher over the store file at `storePath` (normally `LSManager::storePath()`). The file
    /// is opened on the worker when the first search runs.
    explicit NoteTitleSearch(const QString& storePath);
    /// Stops the worker after the search it is running; queued searches are dropped. Completions
    /// already handed to the main thread still run, so guard their receiver.
    ~NoteTitleSearch();
    NoteTitleSearch(const NoteTitleSearch&) = delete;
    NoteTitleSearch& operator=(const NoteTitleSearch&) = delete;

    /// Starts a search for `query` and returns its ticket (1 for the first, then increasing).
    /// `completion` runs on the main thread unless a newer search supersedes this one first.
    quint64 search(const QString& query, core::Completion<QList<NoteListItem>> completion);

private:
    enum class Outcome { Done, Superseded, Failed };

    void run(quint64 ticket, const QString& query, const core::Completion<QList<NoteListItem>>& completion);
    Outcome execute(quint64 ticket, const QString& query, QList<NoteListItem>* notes, core::Error* failure);
    bool refresh();
    bool readAll(qint64 sequence);
    core::Error lastError(const QString& what) const;

    const QString m_storePath;
    sqlite3* m_db = nullptr; // used by the worker only
    // The worker's table and the note change log sequence it accounts for.
    bool m_tableRead = false;
    qint64 m_tableSequence = 0;
    TitleTable m_table;
    core::SupersedingWorker m_worker;
};

} // namespace tivra::data

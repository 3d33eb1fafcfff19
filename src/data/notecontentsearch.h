#pragma once

#include "core/error.h"
#include "core/result.h"
#include "core/supersedingworker.h"
#include "data/notesearchhit.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct sqlite3;
class QTimer;

namespace tivra::data {

class NotesLSManager;

/// Searches of note titles and contents on a worker thread of its own, over a connection of its
/// own to the local store, so a search never holds up the main thread. Before each search the
/// worker brings the content index up to date (`NoteContentIndex`), building it on first use.
///
/// Searches run one at a time in the order they were started, and their completions run on the
/// main thread in that order. A search that a newer one supersedes before it has finished is
/// dropped: its completion never runs, so a result never arrives after a newer one.
class NoteContentSearch final {
public:
    /// Called on the main thread while the index is first built: notes indexed out of `total`.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    /// A searcher over the store file at `storePath`, opened on the worker at the first search.
    explicit NoteContentSearch(const QString& storePath);
    /// Stops the worker after the step it is running; queued searches are dropped. Completions
    /// already handed to the main thread still run, so guard their receiver.
    ~NoteContentSearch();
    NoteContentSearch(const NoteContentSearch&) = delete;
    NoteContentSearch& operator=(const NoteContentSearch&) = delete;

    /// Starts a search for `query` and returns its ticket (1 for the first, then increasing).
    /// `completion` runs on the main thread unless a newer search supersedes this one first;
    /// `progress`, when given, reports the first build of the index.
    quint64 search(const QString& query, core::Completion<QList<NoteSearchHit>> completion,
                   Progress progress = {});

    /// Keeps the index caught up while the program is idle too (main thread): once no note
    /// change has been announced by `notes` for `idleMilliseconds`, and every `idleMilliseconds` after
    /// that, the worker catches the index up from its record of changed notes, so notes changed
    /// here or by another program are indexed before a search asks for them. It never builds the
    /// index for the first time (a search does, showing its progress), and gives way to a search.
    void catchUpWhenIdle(int idleMilliseconds, const NotesLSManager& notes);

private:
    void run(quint64 ticket, const QString& query, const core::Completion<QList<NoteSearchHit>>& completion,
             const Progress& progress);
    bool open(core::Error* failure);

    const QString m_storePath;
    sqlite3* m_db = nullptr; // used by the worker only
    std::atomic<bool> m_catchUpQueued{false};
    std::unique_ptr<QTimer> m_idle;
    core::SupersedingWorker m_worker;
};

} // namespace tivra::data

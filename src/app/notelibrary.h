#pragma once

#include "data/deletednote.h"
#include "data/firstscreen.h"
#include "data/foldermodel.h"
#include "data/note.h"
#include "data/notechanges.h"
#include "data/sortednotes.h"
#include "data/storedlists.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

namespace tivra::data {
class FolderLSManager;
class NotesLSManager;
class RecentlyDeleted;
} // namespace tivra::data

namespace tivra::app {

/// The library as the window lists it: the folders and the notes as last read from the local
/// store (the notes without their contents: a note's content is read when it is opened), newest
/// first, how many notes each folder holds and shows, and Recently Deleted. Loads the lists when
/// made (what the window shows first, then every note), and brings one list up to date on each
/// change its repositories announce (folders: a whole reload, once for many changes; notes: the
/// changed notes only, read once for many changes; Recently Deleted: a reload). Never writes to
/// the store and knows nothing of what is selected. Main thread only.
class NoteLibrary final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)

public:
    /// The library over the shared repositories, created (and its first loads started) on first use.
    static NoteLibrary& shared();
    /// A library of its own over `folders`, `notes` and `trash`, listening to their change signals
    /// and starting its first loads at once.
    NoteLibrary(data::FolderLSManager& folders, data::NotesLSManager& notes, data::RecentlyDeleted& trash,
                QObject* parent = nullptr);

    const QList<data::FolderModel>& folderList() const { return m_folderList; }
    /// Sets the folders (as a reload does).
    void setFolderList(const QList<data::FolderModel>& value);
    /// Every stored note as the lists show it (no contents), newest first. Until the first load
    /// has read every note (`noteFetchCompleted`), the notes of the folder the notes list opens
    /// on alone.
    const QList<data::NoteListItem>& notesList() const { return m_notesList; }
    void setNotesList(const QList<data::NoteListItem>& value);
    /// How many stored notes each folder id holds (as `notesList` once every note is read),
    /// current whenever `notesListChanged` is emitted.
    const QHash<QString, int>& noteCounts() const { return m_noteCounts; }
    /// How many notes each folder shows: as `noteCounts`, but the notes whose folder is not in
    /// `folderList` (none given, deleted, not arrived yet) are counted under Quick Notes, where
    /// they show (`shownFolderOf`). Current whenever `notesListChanged` or `folderListChanged` is
    /// emitted.
    const QHash<QString, int>& shownNoteCounts() const { return m_shownNoteCounts; }
    /// The id of the folder a note of `folderId` shows in: its own when it is Quick Notes or in
    /// `folderList`, Quick Notes otherwise. The note keeps its `folderId`.
    const QString& shownFolderOf(const QString& folderId) const;
    /// While `notesListChanged` is emitted: the positions of the notes the change replaced where
    /// they were, each keeping its date and folder (a saved content, say), when that is all it
    /// did; none otherwise. Lists that show the notes update just those rows then.
    const std::optional<QList<qsizetype>>& notesReplacedInPlace() const { return m_notesReplacedInPlace; }
    /// The notes in Recently Deleted (no contents), the latest deleted first.
    const QList<data::DeletedNote>& recentlyDeletedList() const { return m_recentlyDeletedList; }
    void setRecentlyDeletedList(const QList<data::DeletedNote>& value);
    /// True when `id` names a folder of the user's (not a built-in one) that `folderList` does
    /// not hold (deleted here or elsewhere).
    bool isGoneFolder(const QString& id) const;

    /// True until the first load has read what the window shows first (or failed).
    bool isLoading() const { return m_isLoading; }
    /// Sets `isLoading` (the first load clears it).
    void setIsLoading(bool value);
    /// Waits at most `timeout` for the first screen of the lists' first load and, when it is read
    /// in time, takes it over now instead of on a later turn of the main queue: a window about to
    /// be painted for the first time then shows the lists at once, not an empty state followed by
    /// the lists.
    void awaitFirstLoad(std::chrono::milliseconds timeout);
    /// The first load reads what the window shows first, then every note. A window that is
    /// about to start holds the second read back until it has been painted (`releaseFullLoad`),
    /// so that the two do not compete; it goes on by itself a moment later in any case.
    void holdFullLoad();
    void releaseFullLoad();
    /// The notes list turned to the folder `folderId`: when the first load has not read its
    /// notes yet, the read of every note goes on at once.
    void folderShown(const QString& folderId);
    /// The first note load has read every note (or failed), not just the first screen.
    bool noteFetchCompleted() const { return m_noteFetchCompleted; }
    /// The first folder load has finished, successfully or not.
    bool folderFetchCompleted() const { return m_folderFetchCompleted; }

    /// Reloads `folderList` from the store (after `foldersAdded`, `foldersChanged`, `foldersRemoved`).
    void handleNewFolderAdded();
    /// Brings `notesList` up to date with the store (after `notesAdded`, `notesChanged`,
    /// `notesRemoved`): the same list a full reload gives, built from the notes changed since the
    /// last load (by any process writing the store). A failed read leaves the list as it is.
    void handleNewNoteAdded();
    /// Reloads `recentlyDeletedList` from the store (after a `recentlyDeletedChanged`).
    void handleRecentlyDeletedChanged();

    /// Sorts newest first by the date text, keeping the store's order for equal dates.
    static void sortNewestFirst(QList<data::Note>& notes);
    static void sortNewestFirst(QList<data::NoteListItem>& notes);
    static void sortNewestFirst(QList<data::FolderModel>& folders);

signals:
    /// The ids of `folderList` changed (a folder came or went): emitted before `folderListChanged`,
    /// so that a selection left on a folder now gone moves before the lists repaint.
    void folderIdsChanged();
    void folderListChanged();
    void notesListChanged();
    void recentlyDeletedListChanged();
    void isLoadingChanged();

private:
    void listen();
    void startLoading();
    void firstScreenRead(data::FirstScreen screen);
    void firstLoadFinished(data::StoredLists lists);
    /// Counts the notes of `m_notesList` by folder into `m_noteCounts`, and what each shows.
    void countNotes();
    /// Works `m_shownNoteCounts` out from `m_noteCounts` and the stored folders.
    void countShownNotes();
    void applyNoteChanges(std::optional<qint64> since, data::NoteChanges changes);
    /// Takes the notes of the first load over.
    void takeFirstNotes(qint64 sequence, data::SortedNotes notes);

    data::FolderLSManager& m_folders;
    data::NotesLSManager& m_notes;
    data::RecentlyDeleted& m_trash;
    QList<data::FolderModel> m_folderList;
    QList<data::NoteListItem> m_notesList;
    std::optional<QList<qsizetype>> m_notesReplacedInPlace;
    QList<data::DeletedNote> m_recentlyDeletedList;
    bool m_isLoading = true;
    data::SortedNotes m_sortedNotes;      ///< the notes as last read, with their rowids
    std::optional<qint64> m_noteSequence; ///< the note change log's sequence they account for
    bool m_folderFetchCompleted = false;
    bool m_noteFetchCompleted = false;
    bool m_firstLoadRunning = false;
    bool m_folderReloadQueued = false; // a reading of the folders waits on the main queue
    bool m_noteReloadQueued = false;   // a reading of the note changes waits on the main queue
    bool m_fullLoadHeld = false;
    bool m_fullLoadAsked = false;
    QString m_firstScreenFolder; ///< the folder whose notes alone the list holds until every note is read
    QHash<QString, int> m_noteCounts;
    QHash<QString, int> m_shownNoteCounts;
    QSet<QString> m_folderIds; ///< the ids of `m_folderList`
};

} // namespace tivra::app

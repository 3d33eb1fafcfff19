#include "app/notelibrary.h"

#include "app/assignchanged.h"
#include "core/freedmemory.h"
#include "core/mainqueue.h"
#include "data/folderlsmanager.h"
#include "data/newestfirst.h"
#include "data/noteslsmanager.h"
#include "data/recentlydeleted.h"
#include "data/shownfolder.h"
#include "data/storedlistsreader.h"

#include <QPointer>
#include <QTimer>

namespace tivra::app {

NoteLibrary& NoteLibrary::shared() {
    static NoteLibrary* library = new NoteLibrary(
        data::FolderLSManager::shared(), data::NotesLSManager::shared(), data::RecentlyDeleted::shared());
    return *library;
}

NoteLibrary::NoteLibrary(data::FolderLSManager& folders, data::NotesLSManager& notes,
                         data::RecentlyDeleted& trash, QObject* parent)
    : QObject(parent), m_folders(folders), m_notes(notes), m_trash(trash) {
    listen();
    startLoading();
}

void NoteLibrary::listen() {
    // Each change is announced once, on the main thread, by the object that made it.
    for (auto folderSignal : {&data::FolderLSManager::foldersAdded, &data::FolderLSManager::foldersChanged,
                              &data::FolderLSManager::foldersRemoved})
        connect(&m_folders, folderSignal, this, &NoteLibrary::handleNewFolderAdded);
    for (auto noteSignal : {&data::NotesLSManager::notesAdded, &data::NotesLSManager::notesChanged,
                            &data::NotesLSManager::notesRemoved})
        connect(&m_notes, noteSignal, this, &NoteLibrary::handleNewNoteAdded);
    connect(&m_notes, &data::NotesLSManager::recentlyDeletedChanged, this,
            &NoteLibrary::handleRecentlyDeletedChanged);
    connect(&m_trash, &data::RecentlyDeleted::changed, this, &NoteLibrary::handleRecentlyDeletedChanged);
}

void NoteLibrary::startLoading() {
    // The lists are read on a worker, so their size never holds up the window: first what the
    // window shows first (the folders, their counts and the notes of Quick Notes, where the notes
    // list opens), taken over in one turn of the main queue, then every note.
    QPointer<NoteLibrary> self(this);
    m_firstLoadRunning = true;
    m_firstScreenFolder = data::quickNotesFolderId;
    data::StoredListsReader::readInBackground(
        m_firstScreenFolder,
        [self](data::FirstScreen screen) {
            if (self)
                self->firstScreenRead(std::move(screen));
        },
        [self](data::StoredLists lists) {
            if (self)
                self->firstLoadFinished(std::move(lists));
        });
}

void NoteLibrary::firstScreenRead(data::FirstScreen screen) {
    // Shown only whole: without a part of it the lists wait for every note, as before any is shown.
    if (screen.notes && screen.noteCounts && screen.folders) {
        m_sortedNotes = std::move(*screen.notes);
        m_notesList = m_sortedNotes.notes();
        m_noteCounts = std::move(*screen.noteCounts);
        m_notesReplacedInPlace.reset();
        QList<data::FolderModel> sorted = std::move(*screen.folders);
        sortNewestFirst(sorted);
        // The folders are known before the counts are told, so that each count is where it shows.
        m_folderIds.clear();
        for (const data::FolderModel& folder : std::as_const(sorted))
            m_folderIds.insert(folder.id);
        countShownNotes();
        if (!m_notesList.isEmpty() || !m_noteCounts.isEmpty())
            emit notesListChanged();
        setFolderList(sorted);
        m_folderFetchCompleted = true;
        setIsLoading(false);
        // Recently Deleted is small and read apart: it never holds up the lists.
        handleRecentlyDeletedChanged();
        if (m_fullLoadHeld) {
            // The window goes on once painted; should it never be, the read goes on anyway.
            QTimer::singleShot(std::chrono::seconds(1), this, &NoteLibrary::releaseFullLoad);
            return;
        }
    }
    releaseFullLoad();
}

void NoteLibrary::holdFullLoad() {
    m_fullLoadHeld = true;
}

void NoteLibrary::releaseFullLoad() {
    m_fullLoadHeld = false;
    if (!m_firstLoadRunning || std::exchange(m_fullLoadAsked, true))
        return;
    data::StoredListsReader::readRest();
}

void NoteLibrary::awaitFirstLoad(std::chrono::milliseconds timeout) {
    if (m_firstLoadRunning && m_isLoading)
        data::StoredListsReader::finishWithin(timeout);
}

void NoteLibrary::firstLoadFinished(data::StoredLists lists) {
    m_firstLoadRunning = false;
    const bool firstScreenShown = m_folderFetchCompleted;
    // A list that could not be read stays empty, silently, and loading still ends.
    if (lists.notes)
        takeFirstNotes(lists.noteSequence, std::move(*lists.notes));
    m_noteFetchCompleted = true;
    if (lists.folders) {
        // The same folders as the first screen's, unless changed since: no change signalled.
        QList<data::FolderModel> sorted = std::move(*lists.folders);
        sortNewestFirst(sorted);
        setFolderList(sorted);
    }
    m_folderFetchCompleted = true;
    // The read's passing copies are freed by now: their memory goes back to the system.
    core::returnFreedMemory();
    setIsLoading(false);
    // Changes made after the read, announced while it ran or before this state listened (the
    // read may start before the window), are caught up from what was read (or read whole when
    // that failed); without any, nothing changes.
    handleNewNoteAdded();
    handleNewFolderAdded();
    if (!firstScreenShown)
        handleRecentlyDeletedChanged(); // read with the first screen otherwise
}

void NoteLibrary::handleRecentlyDeletedChanged() {
    QPointer<NoteLibrary> self(this);
    core::performOnMain([self] {
        if (!self)
            return;
        self->m_trash.fetchAll([self](const core::Result<QList<data::DeletedNote>>& result) {
            if (self && result.isSuccess())
                self->setRecentlyDeletedList(result.value());
        });
    });
}

void NoteLibrary::handleNewFolderAdded() {
    // Reloads never touch the fetch flags, isLoading or the selection.
    if (m_firstLoadRunning)
        return; // caught up once it ends
    // One reading catches up every change announced before it runs: thousands of folders
    // arriving one by one are read once, not once each.
    if (std::exchange(m_folderReloadQueued, true))
        return;
    QPointer<NoteLibrary> self(this);
    core::performOnMain([self] {
        if (!self)
            return;
        self->m_folderReloadQueued = false;
        self->m_folders.fetchAllFolders([self](const core::Result<QList<data::FolderModel>>& result) {
            if (!self || !result.isSuccess())
                return;
            QList<data::FolderModel> sorted = result.value();
            sortNewestFirst(sorted);
            self->setFolderList(sorted);
        });
    });
}

void NoteLibrary::handleNewNoteAdded() {
    if (m_firstLoadRunning)
        return; // caught up once it ends
    // One reading catches up every change announced before it runs, as for the folders.
    if (std::exchange(m_noteReloadQueued, true))
        return;
    QPointer<NoteLibrary> self(this);
    core::performOnMain([self] {
        if (!self)
            return;
        self->m_noteReloadQueued = false;
        const std::optional<qint64> since = self->m_noteSequence;
        self->m_notes.fetchNoteChangesOnWriter(since,
                                               [self, since](const core::Result<data::NoteChanges>& result) {
                                                   if (self && result.isSuccess())
                                                       self->applyNoteChanges(since, result.value());
                                               });
    });
}

void NoteLibrary::applyNoteChanges(std::optional<qint64> since, data::NoteChanges changes) {
    if (since != m_noteSequence) {
        // Another reload landed first; these changes may already be in. Ask again only when this
        // read saw further than the list does.
        if (!m_noteSequence || changes.lastSequence > *m_noteSequence)
            handleNewNoteAdded();
        return;
    }
    m_noteSequence = changes.lastSequence;
    if (changes.isEmpty())
        return;
    if (changes.complete && m_notesList.isEmpty() && changes.notes.isEmpty())
        return;
    // Drop our own share of the list first so the kept notes change in place instead of being copied.
    m_notesList = QList<data::NoteListItem>();
    m_sortedNotes.apply(std::move(changes));
    m_notesList = m_sortedNotes.notes();
    m_notesReplacedInPlace = m_sortedNotes.replacedInPlace();
    if (!m_notesReplacedInPlace)
        countNotes(); // notes replaced in place keep their folders
    emit notesListChanged();
    m_notesReplacedInPlace.reset();
}

void NoteLibrary::takeFirstNotes(qint64 sequence, data::SortedNotes notes) {
    // No change was applied before the first load: the read replaces the first screen's notes
    // (or the empty list), as a complete set of changes would.
    m_noteSequence = sequence;
    if (m_notesList.isEmpty() && notes.notes().isEmpty() && m_noteCounts.isEmpty())
        return;
    m_notesList = QList<data::NoteListItem>();
    m_sortedNotes = std::move(notes);
    m_notesList = m_sortedNotes.notes();
    m_notesReplacedInPlace.reset();
    countNotes();
    emit notesListChanged();
}

void NoteLibrary::countNotes() {
    // The notes of one folder mostly share the storage of its id: they are counted by that storage
    // (a cheap key), and the few distinct ids then by their text.
    QHash<const QChar*, std::pair<QString, int>> byStorage;
    const QChar* lastStorage = nullptr;
    int* lastCount = nullptr;
    for (const data::NoteListItem& note : std::as_const(m_notesList)) {
        const QChar* storage = note.folderId.constData();
        if (storage != lastStorage) {
            auto& entry = byStorage[storage];
            if (entry.second == 0)
                entry.first = note.folderId;
            lastStorage = storage;
            lastCount = &entry.second;
        }
        ++*lastCount;
    }
    m_noteCounts.clear();
    for (const auto& [folderId, count] : std::as_const(byStorage))
        m_noteCounts[folderId] += count;
    countShownNotes();
}

void NoteLibrary::countShownNotes() {
    m_shownNoteCounts.clear();
    for (auto it = m_noteCounts.cbegin(); it != m_noteCounts.cend(); ++it)
        m_shownNoteCounts[shownFolderOf(it.key())] += it.value();
}

const QString& NoteLibrary::shownFolderOf(const QString& folderId) const {
    return data::ShownFolder::of(folderId, m_folderIds);
}

void NoteLibrary::setFolderList(const QList<data::FolderModel>& value) {
    if (m_folderList == value)
        return;
    m_folderList = value;
    QSet<QString> ids;
    ids.reserve(value.size());
    for (const data::FolderModel& folder : value)
        ids.insert(folder.id);
    if (ids != m_folderIds) {
        // A folder that came or went moves its notes between it and Quick Notes.
        m_folderIds = std::move(ids);
        countShownNotes();
        emit folderIdsChanged();
    }
    emit folderListChanged();
}

bool NoteLibrary::isGoneFolder(const QString& id) const {
    return !id.isEmpty() && id != data::quickNotesFolderId && id != data::createFolderMarker &&
           id != data::recentlyDeletedFolderId && !m_folderIds.contains(id);
}

void NoteLibrary::folderShown(const QString& folderId) {
    // Another folder's notes are still being read: the read goes on at once.
    if (m_firstLoadRunning && !folderId.isEmpty() && folderId != m_firstScreenFolder)
        releaseFullLoad();
}

void NoteLibrary::setNotesList(const QList<data::NoteListItem>& value) {
    if (m_notesList == value)
        return;
    m_notesList = value;
    countNotes();
    emit notesListChanged();
}

void NoteLibrary::setIsLoading(bool value) {
    assignChanged(this, m_isLoading, value, &NoteLibrary::isLoadingChanged);
}

void NoteLibrary::setRecentlyDeletedList(const QList<data::DeletedNote>& value) {
    assignChanged(this, m_recentlyDeletedList, value, &NoteLibrary::recentlyDeletedListChanged);
}

void NoteLibrary::sortNewestFirst(QList<data::Note>& notes) {
    data::NewestFirst::sort(notes);
}

void NoteLibrary::sortNewestFirst(QList<data::NoteListItem>& notes) {
    data::NewestFirst::sort(notes);
}

void NoteLibrary::sortNewestFirst(QList<data::FolderModel>& folders) {
    data::NewestFirst::sort(folders);
}

} // namespace tivra::app

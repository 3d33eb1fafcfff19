#include "app/statevalue.h"

#include "core/freedmemory.h"
#include "core/mainqueue.h"
#include "core/notificationcenter.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/newestfirst.h"
#include "data/noteslsmanager.h"
#include "data/recentlydeleted.h"
#include "data/shownfolder.h"
#include "data/storedlistsreader.h"

#include <QPointer>
#include <QTimer>

namespace tivra::app {

StateValue& StateValue::shared() {
    static StateValue* state = new StateValue;
    return *state;
}

StateValue::StateValue(QObject* parent) : QObject(parent) {
    // Every field already holds its initial value.
    registerObservers();
    startLoading();
}

void StateValue::registerObservers() {
    auto& center = core::NotificationCenter::defaultCenter();
    const auto reloadFolders = [this](const QVariantMap&) { handleNewFolderAdded(); };
    const auto reloadNotes = [this](const QVariantMap&) { handleNewNoteAdded(); };
    center.addObserver(core::Notification::newFolderAdded, this, reloadFolders);
    center.addObserver(core::Notification::folderRemoved, this, reloadFolders);
    center.addObserver(core::Notification::folderModified, this, reloadFolders);
    center.addObserver(core::Notification::newNoteAdded, this, reloadNotes);
    center.addObserver(core::Notification::noteModified, this, reloadNotes);
    center.addObserver(core::Notification::noteRemoved, this, reloadNotes);
    center.addObserver(core::Notification::recentlyDeletedChanged, this,
                       [this](const QVariantMap&) { handleRecentlyDeletedChanged(); });
}

void StateValue::startLoading() {
    // The lists are read on a worker, so their size never holds up the window: first what the
    // window shows first (the folders, their counts and the notes of Quick Notes, where the notes
    // list opens), taken over in one turn of the main queue, then every note.
    QPointer<StateValue> self(this);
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

void StateValue::firstScreenRead(data::FirstScreen screen) {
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
            QTimer::singleShot(std::chrono::seconds(1), this, &StateValue::releaseFullLoad);
            return;
        }
    }
    releaseFullLoad();
}

void StateValue::holdFullLoad() {
    m_fullLoadHeld = true;
}

void StateValue::releaseFullLoad() {
    m_fullLoadHeld = false;
    if (!m_firstLoadRunning || std::exchange(m_fullLoadAsked, true))
        return;
    data::StoredListsReader::readRest();
}

void StateValue::awaitFirstLoad(std::chrono::milliseconds timeout) {
    if (m_firstLoadRunning && m_isLoading)
        data::StoredListsReader::finishWithin(timeout);
}

void StateValue::firstLoadFinished(data::StoredLists lists) {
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

void StateValue::handleRecentlyDeletedChanged() {
    QPointer<StateValue> self(this);
    core::performOnMain([self] {
        if (!self)
            return;
        data::RecentlyDeleted::shared().fetchAll(
            [self](const core::Result<QList<data::DeletedNote>>& result) {
                if (self && result.isSuccess())
                    self->setRecentlyDeletedList(result.value());
            });
    });
}

void StateValue::handleNewFolderAdded() {
    // Reloads never touch the fetch flags, isLoading or the selection.
    if (m_firstLoadRunning)
        return; // caught up once it ends
    // One reading catches up every change announced before it runs: thousands of folders
    // arriving one by one are read once, not once each.
    if (std::exchange(m_folderReloadQueued, true))
        return;
    QPointer<StateValue> self(this);
    core::performOnMain([self] {
        if (!self)
            return;
        self->m_folderReloadQueued = false;
        data::FolderLSManager::shared().fetchAllFolders(
            [self](const core::Result<QList<data::FolderModel>>& result) {
                if (!self || !result.isSuccess())
                    return;
                QList<data::FolderModel> sorted = result.value();
                sortNewestFirst(sorted);
                self->setFolderList(sorted);
            });
    });
}

void StateValue::handleNewNoteAdded() {
    if (m_firstLoadRunning)
        return; // caught up once it ends
    QPointer<StateValue> self(this);
    core::performOnMain([self] {
        if (!self)
            return;
        const std::optional<qint64> since = self->m_noteSequence;
        data::NotesLSManager::shared().fetchNoteChangesOnWriter(
            since, [self, since](const core::Result<data::NoteChanges>& result) {
                if (self && result.isSuccess())
                    self->applyNoteChanges(since, result.value());
            });
    });
}

void StateValue::applyNoteChanges(std::optional<qint64> since, data::NoteChanges changes) {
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

void StateValue::takeFirstNotes(qint64 sequence, data::SortedNotes notes) {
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

void StateValue::countNotes() {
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

void StateValue::countShownNotes() {
    m_shownNoteCounts.clear();
    for (auto it = m_noteCounts.cbegin(); it != m_noteCounts.cend(); ++it)
        m_shownNoteCounts[shownFolderOf(it.key())] += it.value();
}

const QString& StateValue::shownFolderOf(const QString& folderId) const {
    return data::ShownFolder::of(folderId, m_folderIds);
}

void StateValue::setIsDrawerOpen(bool value) {
    if (m_isDrawerOpen == value)
        return;
    m_isDrawerOpen = value;
    emit isDrawerOpenChanged();
}

void StateValue::setIsSettingOpen(bool value) {
    if (m_isSettingOpen == value)
        return;
    m_isSettingOpen = value;
    emit isSettingOpenChanged();
}

void StateValue::setSelectedFolder(const tivra::data::FolderModel& value) {
    if (m_selectedFolder == value)
        return;
    m_selectedFolder = value;
    // Another folder's notes are still being read: the read goes on at once.
    if (m_firstLoadRunning && !value.id.isEmpty() && value.id != m_firstScreenFolder)
        releaseFullLoad();
    emit selectedFolderChanged();
}

void StateValue::setSelectedNotes(const tivra::data::Note& value) {
    setSelectedNoteDeleted(false);
    assignSelectedNotes(value);
}

void StateValue::selectDeletedNote(const tivra::data::Note& value) {
    setSelectedNoteDeleted(true);
    assignSelectedNotes(value);
}

void StateValue::assignSelectedNotes(const tivra::data::Note& value) {
    if (m_selectedNotes == value)
        return;
    m_selectedNotes = value;
    emit selectedNotesChanged();
}

void StateValue::setFolderList(const QList<tivra::data::FolderModel>& value) {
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
        leaveGoneFolder();
    }
    emit folderListChanged();
}

bool StateValue::isGoneFolder(const QString& id) const {
    return !id.isEmpty() && id != data::quickNotesFolderId && id != data::createFolderMarker &&
           id != data::recentlyDeletedFolderId && !m_folderIds.contains(id);
}

void StateValue::leaveGoneFolder() {
    // A selection left on a folder that is no longer stored would show nothing and file new notes
    // nowhere: Quick Notes takes its place, in the list and in the sidebar.
    if (isGoneFolder(m_selectedFolder.id))
        setSelectedFolder(data::FolderModel::quickNotes(core::Settings::shared().userID()));
    if (m_folderSelected && isGoneFolder(*m_folderSelected))
        setFolderSelected(data::quickNotesFolderId);
}

void StateValue::setNotesList(const QList<tivra::data::NoteListItem>& value) {
    if (m_notesList == value)
        return;
    m_notesList = value;
    countNotes();
    emit notesListChanged();
}

void StateValue::setSelectedArray(const QStringList& value) {
    if (m_selectedArray == value)
        return;
    m_selectedArray = value;
    emit selectedArrayChanged();
}

void StateValue::setIsLoading(bool value) {
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged();
}

void StateValue::setLockTypePopover(bool value) {
    if (m_lockTypePopover == value)
        return;
    m_lockTypePopover = value;
    emit lockTypePopoverChanged();
}

void StateValue::setSetPinScreenPopover(bool value) {
    if (m_setPinScreenPopover == value)
        return;
    m_setPinScreenPopover = value;
    emit setPinScreenPopoverChanged();
}

void StateValue::setSetPatternScreenPopover(bool value) {
    if (m_setPatternScreenPopover == value)
        return;
    m_setPatternScreenPopover = value;
    emit setPatternScreenPopoverChanged();
}

void StateValue::setLoginPinScreenShow(bool value) {
    if (m_loginPinScreenShow == value)
        return;
    m_loginPinScreenShow = value;
    emit loginPinScreenShowChanged();
}

void StateValue::setLoginPatternScreenShow(bool value) {
    if (m_loginPatternScreenShow == value)
        return;
    m_loginPatternScreenShow = value;
    emit loginPatternScreenShowChanged();
}

void StateValue::setDefaultLockScreenShow(bool value) {
    if (m_defaultLockScreenShow == value)
        return;
    m_defaultLockScreenShow = value;
    emit defaultLockScreenShowChanged();
}

void StateValue::setShowEnterNoteName(bool value) {
    if (m_showEnterNoteName == value)
        return;
    m_showEnterNoteName = value;
    emit showEnterNoteNameChanged();
}

void StateValue::setAskForPrivacy(bool value) {
    if (m_askForPrivacy == value)
        return;
    m_askForPrivacy = value;
    emit askForPrivacyChanged();
}

void StateValue::setCurrentSelectedNote(const QString& value) {
    if (m_currentSelectedNote == value)
        return;
    m_currentSelectedNote = value;
    emit currentSelectedNoteChanged();
}

void StateValue::setFolderSelected(const std::optional<QString>& value) {
    if (m_folderSelected == value)
        return;
    m_folderSelected = value;
    emit folderSelectedChanged();
}

void StateValue::setRecentlyDeletedList(const QList<tivra::data::DeletedNote>& value) {
    if (m_recentlyDeletedList == value)
        return;
    m_recentlyDeletedList = value;
    emit recentlyDeletedListChanged();
}

void StateValue::setSelectedNoteDeleted(bool value) {
    if (m_selectedNoteDeleted == value)
        return;
    m_selectedNoteDeleted = value;
    emit selectedNoteDeletedChanged();
}

void StateValue::sortNewestFirst(QList<data::Note>& notes) {
    data::NewestFirst::sort(notes);
}

void StateValue::sortNewestFirst(QList<data::NoteListItem>& notes) {
    data::NewestFirst::sort(notes);
}

void StateValue::sortNewestFirst(QList<data::FolderModel>& folders) {
    data::NewestFirst::sort(folders);
}

} // namespace tivra::app

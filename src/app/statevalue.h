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
#include <QStringList>

#include <chrono>
#include <optional>

namespace tivra::app {

/// The one observable state every view of the window observes: the folder and note lists as last
/// read from the local store (the notes without their contents: a note's content is read when it
/// is opened), what the user has selected, and the flags that open panels and lock
/// screens. Loads both lists when first made (notes, then folders), and brings one list up to date
/// on each of the six change notifications (folders: a whole reload; notes: the changed notes
/// only). Recently Deleted is read after them and again on each "recentlyDeletedChanged".
/// Never writes to the store. Main thread only.
///
/// Every published field has a getter, a setter and a change signal; a setter that does not change
/// the value emits nothing.
class StateValue final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDrawerOpen READ isDrawerOpen WRITE setIsDrawerOpen NOTIFY isDrawerOpenChanged)
    Q_PROPERTY(bool isSettingOpen READ isSettingOpen WRITE setIsSettingOpen NOTIFY isSettingOpenChanged)
    Q_PROPERTY(
        QStringList selectedArray READ selectedArray WRITE setSelectedArray NOTIFY selectedArrayChanged)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(
        bool lockTypePopover READ lockTypePopover WRITE setLockTypePopover NOTIFY lockTypePopoverChanged)
    Q_PROPERTY(bool setPinScreenPopover READ setPinScreenPopover WRITE setSetPinScreenPopover NOTIFY
                   setPinScreenPopoverChanged)
    Q_PROPERTY(bool setPatternScreenPopover READ setPatternScreenPopover WRITE setSetPatternScreenPopover
                   NOTIFY setPatternScreenPopoverChanged)
    Q_PROPERTY(bool loginPinScreenShow READ loginPinScreenShow WRITE setLoginPinScreenShow NOTIFY
                   loginPinScreenShowChanged)
    Q_PROPERTY(bool loginPatternScreenShow READ loginPatternScreenShow WRITE setLoginPatternScreenShow NOTIFY
                   loginPatternScreenShowChanged)
    Q_PROPERTY(bool defaultLockScreenShow READ defaultLockScreenShow WRITE setDefaultLockScreenShow NOTIFY
                   defaultLockScreenShowChanged)
    Q_PROPERTY(bool showEnterNoteName READ showEnterNoteName WRITE setShowEnterNoteName NOTIFY
                   showEnterNoteNameChanged)
    Q_PROPERTY(bool askForPrivacy READ askForPrivacy WRITE setAskForPrivacy NOTIFY askForPrivacyChanged)
    Q_PROPERTY(QString currentSelectedNote READ currentSelectedNote WRITE setCurrentSelectedNote NOTIFY
                   currentSelectedNoteChanged)

public:
    /// The shared state, created (and its first loads started) on first use.
    static StateValue& shared();
    /// A state of its own: registers its observers and starts its first loads like the shared one.
    /// The program uses `shared()`; tests make their own to watch a first load.
    explicit StateValue(QObject* parent = nullptr);

    bool isDrawerOpen() const { return m_isDrawerOpen; }
    void setIsDrawerOpen(bool value);
    bool isSettingOpen() const { return m_isSettingOpen; }
    void setIsSettingOpen(bool value);
    const tivra::data::FolderModel& selectedFolder() const { return m_selectedFolder; }
    void setSelectedFolder(const tivra::data::FolderModel& value);
    const tivra::data::Note& selectedNotes() const { return m_selectedNotes; }
    /// Selects a stored note (or none): `selectedNoteDeleted` turns false first.
    void setSelectedNotes(const tivra::data::Note& value);
    /// Selects a note from Recently Deleted: `selectedNoteDeleted` turns true first.
    void selectDeletedNote(const tivra::data::Note& value);
    const QList<tivra::data::FolderModel>& folderList() const { return m_folderList; }
    /// Sets the folders. When the selected folder (`selectedFolder` or the highlighted
    /// `folderSelected`) is no longer among them, Quick Notes is selected in its place.
    void setFolderList(const QList<tivra::data::FolderModel>& value);
    /// Every stored note as the lists show it (no contents), newest first. Until the first load
    /// has read every note (`noteFetchCompleted`), the notes of the folder the notes list opens
    /// on alone.
    const QList<tivra::data::NoteListItem>& notesList() const { return m_notesList; }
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
    void setNotesList(const QList<tivra::data::NoteListItem>& value);
    /// While `notesListChanged` is emitted: the positions of the notes the change replaced where
    /// they were, each keeping its date and folder (a saved content, say), when that is all it
    /// did; none otherwise. Lists that show the notes update just those rows then.
    const std::optional<QList<qsizetype>>& notesReplacedInPlace() const { return m_notesReplacedInPlace; }
    const QStringList& selectedArray() const { return m_selectedArray; }
    void setSelectedArray(const QStringList& value);
    bool isLoading() const { return m_isLoading; }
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
    bool lockTypePopover() const { return m_lockTypePopover; }
    void setLockTypePopover(bool value);
    bool setPinScreenPopover() const { return m_setPinScreenPopover; }
    void setSetPinScreenPopover(bool value);
    bool setPatternScreenPopover() const { return m_setPatternScreenPopover; }
    void setSetPatternScreenPopover(bool value);
    bool loginPinScreenShow() const { return m_loginPinScreenShow; }
    void setLoginPinScreenShow(bool value);
    bool loginPatternScreenShow() const { return m_loginPatternScreenShow; }
    void setLoginPatternScreenShow(bool value);
    bool defaultLockScreenShow() const { return m_defaultLockScreenShow; }
    void setDefaultLockScreenShow(bool value);
    bool showEnterNoteName() const { return m_showEnterNoteName; }
    void setShowEnterNoteName(bool value);
    bool askForPrivacy() const { return m_askForPrivacy; }
    void setAskForPrivacy(bool value);
    const QString& currentSelectedNote() const { return m_currentSelectedNote; }
    void setCurrentSelectedNote(const QString& value);
    const std::optional<QString>& folderSelected() const { return m_folderSelected; }
    void setFolderSelected(const std::optional<QString>& value);
    /// The notes in Recently Deleted (no contents), the latest deleted first.
    const QList<tivra::data::DeletedNote>& recentlyDeletedList() const { return m_recentlyDeletedList; }
    void setRecentlyDeletedList(const QList<tivra::data::DeletedNote>& value);
    /// True while `selectedNotes` is a note from Recently Deleted: shown read-only, never saved.
    bool selectedNoteDeleted() const { return m_selectedNoteDeleted; }
    /// True while the notes list shows Recently Deleted.
    bool isRecentlyDeletedShown() const { return m_selectedFolder.id == data::recentlyDeletedFolderId; }

    /// The first note load has read every note (or failed), not just the first screen (not published).
    bool noteFetchCompleted() const { return m_noteFetchCompleted; }
    /// The first folder load has finished, successfully or not (not published).
    bool folderFetchCompleted() const { return m_folderFetchCompleted; }

    /// True when `id` names a folder of the user's (not a built-in one) that `folderList` does
    /// not hold (deleted here or elsewhere).
    bool isGoneFolder(const QString& id) const;

    /// Reloads `folderList` from the store ("NewFolderAdded", "FolderRemoved", "FolderModified").
    void handleNewFolderAdded();
    /// Brings `notesList` up to date with the store ("newNoteAdded", "noteModified", "noteRemoved"):
    /// the same list a full reload gives, built from the notes changed since the last load (by
    /// any process writing the store). A failed read leaves the list as it is.
    void handleNewNoteAdded();
    /// Reloads `recentlyDeletedList` from the store ("recentlyDeletedChanged").
    void handleRecentlyDeletedChanged();

    /// Sorts newest first by the date text, keeping the store's order for equal dates.
    static void sortNewestFirst(QList<data::Note>& notes);
    static void sortNewestFirst(QList<data::NoteListItem>& notes);
    static void sortNewestFirst(QList<data::FolderModel>& folders);

signals:
    void isDrawerOpenChanged();
    void isSettingOpenChanged();
    void selectedFolderChanged();
    void selectedNotesChanged();
    void folderListChanged();
    void notesListChanged();
    void selectedArrayChanged();
    void isLoadingChanged();
    void lockTypePopoverChanged();
    void setPinScreenPopoverChanged();
    void setPatternScreenPopoverChanged();
    void loginPinScreenShowChanged();
    void loginPatternScreenShowChanged();
    void defaultLockScreenShowChanged();
    void showEnterNoteNameChanged();
    void askForPrivacyChanged();
    void currentSelectedNoteChanged();
    void folderSelectedChanged();
    void recentlyDeletedListChanged();
    void selectedNoteDeletedChanged();

private:
    void registerObservers();
    void setSelectedNoteDeleted(bool value);
    void assignSelectedNotes(const tivra::data::Note& value);
    void startLoading();
    void firstScreenRead(data::FirstScreen screen);
    void firstLoadFinished(data::StoredLists lists);
    /// Counts the notes of `m_notesList` by folder into `m_noteCounts`, and what each shows.
    void countNotes();
    /// Works `m_shownNoteCounts` out from `m_noteCounts` and the stored folders.
    void countShownNotes();
    /// Moves the selection off a folder that `folderList` no longer holds, to Quick Notes.
    void leaveGoneFolder();
    void applyNoteChanges(std::optional<qint64> since, data::NoteChanges changes);
    /// Takes the notes of the first load over.
    void takeFirstNotes(qint64 sequence, data::SortedNotes notes);

    bool m_isDrawerOpen = true;
    bool m_isSettingOpen = false;
    tivra::data::FolderModel m_selectedFolder;
    tivra::data::Note m_selectedNotes;
    QList<tivra::data::FolderModel> m_folderList;
    QList<tivra::data::NoteListItem> m_notesList;
    std::optional<QList<qsizetype>> m_notesReplacedInPlace;
    QStringList m_selectedArray;
    bool m_isLoading = true;
    bool m_lockTypePopover = false;
    bool m_setPinScreenPopover = false;
    bool m_setPatternScreenPopover = false;
    bool m_loginPinScreenShow = false;
    bool m_loginPatternScreenShow = false;
    bool m_defaultLockScreenShow = false;
    bool m_showEnterNoteName = false;
    bool m_askForPrivacy = false;
    QString m_currentSelectedNote;
    std::optional<QString> m_folderSelected = data::quickNotesFolderId;
    QList<tivra::data::DeletedNote> m_recentlyDeletedList;
    bool m_selectedNoteDeleted = false;
    data::SortedNotes m_sortedNotes;      ///< the notes as last read, with their rowids
    std::optional<qint64> m_noteSequence; ///< the note change log's sequence they account for
    bool m_folderFetchCompleted = false;
    bool m_noteFetchCompleted = false;
    bool m_firstLoadRunning = false;
    bool m_folderReloadQueued = false; // a reading of the folders waits on the main queue
    bool m_fullLoadHeld = false;
    bool m_fullLoadAsked = false;
    QString m_firstScreenFolder; ///< the folder whose notes alone the list holds until every note is read
    QHash<QString, int> m_noteCounts;
    QHash<QString, int> m_shownNoteCounts;
    QSet<QString> m_folderIds; ///< the ids of `m_folderList`
};

} // namespace tivra::app

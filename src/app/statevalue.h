#pragma once

#include "data/foldermodel.h"
#include "data/note.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tivra::app {

class NoteLibrary;

/// The window's state every view observes: what the user has selected and the flags that open
/// panels and lock screens. The lists it selects from are the library's (`NoteLibrary`), which
/// it follows only to move a selection off a folder that is gone. Never writes to the store.
/// Main thread only.
///
/// Every published field has a getter, a setter and a change signal; a setter that does not change
/// the value emits nothing.
class StateValue final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDrawerOpen READ isDrawerOpen WRITE setIsDrawerOpen NOTIFY isDrawerOpenChanged)
    Q_PROPERTY(bool isSettingOpen READ isSettingOpen WRITE setIsSettingOpen NOTIFY isSettingOpenChanged)
    Q_PROPERTY(
        QStringList selectedArray READ selectedArray WRITE setSelectedArray NOTIFY selectedArrayChanged)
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
    /// The shared state over the shared library, created on first use.
    static StateValue& shared();
    /// A state of its own selecting from `library` (which must outlive it). The program uses
    /// `shared()`; tests make their own.
    explicit StateValue(NoteLibrary& library, QObject* parent = nullptr);

    /// The library this state selects from.
    NoteLibrary& library() const { return m_library; }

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
    const QStringList& selectedArray() const { return m_selectedArray; }
    void setSelectedArray(const QStringList& value);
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
    /// True while `selectedNotes` is a note from Recently Deleted: shown read-only, never saved.
    bool selectedNoteDeleted() const { return m_selectedNoteDeleted; }
    /// True while the notes list shows Recently Deleted.
    bool isRecentlyDeletedShown() const { return m_selectedFolder.id == data::recentlyDeletedFolderId; }

    /// True when `id` names a folder of the user's (not a built-in one) that the library's
    /// `folderList` does not hold (deleted here or elsewhere).
    bool isGoneFolder(const QString& id) const;

signals:
    void isDrawerOpenChanged();
    void isSettingOpenChanged();
    void selectedFolderChanged();
    void selectedNotesChanged();
    void selectedArrayChanged();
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
    void selectedNoteDeletedChanged();

private:
    void setSelectedNoteDeleted(bool value);
    void assignSelectedNotes(const tivra::data::Note& value);
    /// Moves the selection off a folder that the library no longer holds, to Quick Notes.
    void leaveGoneFolder();

    NoteLibrary& m_library;
    bool m_isDrawerOpen = true;
    bool m_isSettingOpen = false;
    tivra::data::FolderModel m_selectedFolder;
    tivra::data::Note m_selectedNotes;
    QStringList m_selectedArray;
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
    bool m_selectedNoteDeleted = false;
};

} // namespace tivra::app

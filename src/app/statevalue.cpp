/*
 * Holds the window's selection and panel flags and tells the views when one changes. Most setters
 * hand the new value to assignChanged together with the field and its signal. Choosing a folder
 * also tells the library, and choosing a note also sets whether it comes from Recently Deleted. In
 * the other direction, the library's folderIdsChanged leads to leaveGoneFolder, which uses the
 * same setters, so views hear of a forced move as of any other.
 */
#include "app/statevalue.h"

#include "app/assignchanged.h"
#include "app/notelibrary.h"
#include "core/settings.h"

namespace tivra::app {

StateValue& StateValue::shared() {
    // Making the shared state also makes the shared library, if it does not exist yet, and so
    // starts its first loads.
    static StateValue* state = new StateValue(NoteLibrary::shared());
    return *state;
}

// On one thread the connection is direct: leaveGoneFolder has finished before the library goes on
// from folderIdsChanged.
StateValue::StateValue(NoteLibrary& library, QObject* parent) : QObject(parent), m_library(library) {
    // Every field already holds its initial value.
    connect(&m_library, &NoteLibrary::folderIdsChanged, this, &StateValue::leaveGoneFolder);
}

void StateValue::setIsDrawerOpen(bool value) {
    assignChanged(this, m_isDrawerOpen, value, &StateValue::isDrawerOpenChanged);
}

void StateValue::setIsSettingOpen(bool value) {
    assignChanged(this, m_isSettingOpen, value, &StateValue::isSettingOpenChanged);
}

void StateValue::setSelectedFolder(const tivra::data::FolderModel& value) {
    if (m_selectedFolder == value)
        return;
    // Stored before the library is told and the signal goes out, so whoever reads selectedFolder
    // in response finds the new one.
    m_selectedFolder = value;
    m_library.folderShown(value.id);
    emit selectedFolderChanged();
}

void StateValue::setSelectedNotes(const tivra::data::Note& value) {
    // The flag goes first so that listeners of selectedNotesChanged already read the value that
    // fits the note. If the note equals the current one, the flag's signal alone can fire.
    setSelectedNoteDeleted(false);
    assignSelectedNotes(value);
}

void StateValue::selectDeletedNote(const tivra::data::Note& value) {
    setSelectedNoteDeleted(true);
    assignSelectedNotes(value);
}

void StateValue::assignSelectedNotes(const tivra::data::Note& value) {
    assignChanged(this, m_selectedNotes, value, &StateValue::selectedNotesChanged);
}

bool StateValue::isGoneFolder(const QString& id) const {
    return m_library.isGoneFolder(id);
}

void StateValue::leaveGoneFolder() {
    // A selection left on a folder that is no longer stored would show nothing and file new notes
    // nowhere: Quick Notes takes its place, in the list and in the sidebar.
    if (isGoneFolder(m_selectedFolder.id))
        setSelectedFolder(data::FolderModel::quickNotes(core::Settings::shared().userID()));
    // This id is held apart from the selected folder and may have no value, so it gets its own
    // check; no value stays no value.
    if (m_folderSelected && isGoneFolder(*m_folderSelected))
        setFolderSelected(data::quickNotesFolderId);
}

void StateValue::setSelectedArray(const QStringList& value) {
    assignChanged(this, m_selectedArray, value, &StateValue::selectedArrayChanged);
}

void StateValue::setLockTypePopover(bool value) {
    assignChanged(this, m_lockTypePopover, value, &StateValue::lockTypePopoverChanged);
}

void StateValue::setSetPinScreenPopover(bool value) {
    assignChanged(this, m_setPinScreenPopover, value, &StateValue::setPinScreenPopoverChanged);
}

void StateValue::setSetPatternScreenPopover(bool value) {
    assignChanged(this, m_setPatternScreenPopover, value, &StateValue::setPatternScreenPopoverChanged);
}

void StateValue::setLoginPinScreenShow(bool value) {
    assignChanged(this, m_loginPinScreenShow, value, &StateValue::loginPinScreenShowChanged);
}

void StateValue::setLoginPatternScreenShow(bool value) {
    assignChanged(this, m_loginPatternScreenShow, value, &StateValue::loginPatternScreenShowChanged);
}

void StateValue::setDefaultLockScreenShow(bool value) {
    assignChanged(this, m_defaultLockScreenShow, value, &StateValue::defaultLockScreenShowChanged);
}

void StateValue::setShowEnterNoteName(bool value) {
    assignChanged(this, m_showEnterNoteName, value, &StateValue::showEnterNoteNameChanged);
}

void StateValue::setAskForPrivacy(bool value) {
    assignChanged(this, m_askForPrivacy, value, &StateValue::askForPrivacyChanged);
}

void StateValue::setCurrentSelectedNote(const QString& value) {
    assignChanged(this, m_currentSelectedNote, value, &StateValue::currentSelectedNoteChanged);
}

void StateValue::setFolderSelected(const std::optional<QString>& value) {
    assignChanged(this, m_folderSelected, value, &StateValue::folderSelectedChanged);
}

void StateValue::setSelectedNoteDeleted(bool value) {
    assignChanged(this, m_selectedNoteDeleted, value, &StateValue::selectedNoteDeletedChanged);
}

} // namespace tivra::app

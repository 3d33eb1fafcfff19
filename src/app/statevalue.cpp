#include "app/statevalue.h"

#include <algorithm>

namespace tivra::app {

StateValue& StateValue::shared() {
    static StateValue* state = new StateValue;
    return *state;
}

StateValue::StateValue() {
    startLoading();
}

void StateValue::startLoading() {
    // The repositories are not in this build yet: nothing to load.
    m_noteFetchCompleted = true;
    m_folderFetchCompleted = true;
    checkLoaded();
}

void StateValue::checkLoaded() {
    if (m_folderFetchCompleted && m_noteFetchCompleted)
        setIsLoading(false);
}

void StateValue::handleNewFolderAdded() {}

void StateValue::handleNewNoteAdded() {}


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
    emit selectedFolderChanged();
}

void StateValue::setSelectedNotes(const tivra::data::Note& value) {
    if (m_selectedNotes == value)
        return;
    m_selectedNotes = value;
    emit selectedNotesChanged();
}

void StateValue::setFolderList(const QList<tivra::data::FolderModel>& value) {
    if (m_folderList == value)
        return;
    m_folderList = value;
    emit folderListChanged();
}

void StateValue::setNotesList(const QList<tivra::data::Note>& value) {
    if (m_notesList == value)
        return;
    m_notesList = value;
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

void StateValue::sortNewestFirst(QList<data::Note>& notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const data::Note& a, const data::Note& b) { return a.createdDate > b.createdDate; });
}

void StateValue::sortNewestFirst(QList<data::FolderModel>& folders) {
    std::stable_sort(folders.begin(), folders.end(), [](const data::FolderModel& a, const data::FolderModel& b) {
        return a.createdDate > b.createdDate;
    });
}

} // namespace tivra::app

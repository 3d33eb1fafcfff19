/*
 * Keeps three texts, for damage, unsaved notes and a failed action, and publishes the gravest one
 * that is not empty. Each report changes its own text and then calls update(), which picks the
 * text to show and signals when it differs from the last. Clearing one text therefore uncovers the
 * next.
 */
#include "app/savestatus.h"

#include "data/lsmanager.h"
#include "data/storecontext.h"

namespace tivra::app {

SaveStatus& SaveStatus::shared() {
    static SaveStatus* status = new SaveStatus;
    return *status;
}

SaveStatus::SaveStatus(QObject* parent) : QObject(parent) {}

void SaveStatus::setUnsavedNotes(int count, const core::Error& error) {
    m_unsaved = count;
    if (count == 0)
        m_unsavedText.clear();
    else
        m_unsavedText = tr("Your changes could not be saved: %1. Tivra Note keeps them while it is open "
                           "and saves them as soon as it can.")
                            .arg(data::StoreContext::describeWriteFailure(error));
    update();
}

void SaveStatus::actionFailed(const QString& what, const core::Error& error) {
    // Both parts go in with one arg() call, so a `%2` inside `what` is left as it is.
    m_actionText =
        tr("%1 could not be saved: %2.").arg(what, data::StoreContext::describeWriteFailure(error));
    update();
}

void SaveStatus::actionSucceeded() {
    m_actionText.clear();
    update();
}

void SaveStatus::storeDamaged(const core::Error&) {
    m_damageText = tr("Your notes store %1 is damaged. Changes are no longer saved to it; Tivra Note keeps "
                      "it aside and starts with an empty store the next time it opens.")
                       .arg(data::LSManager::storePath());
    update();
    emit storeWritableChanged();
}

bool SaveStatus::isStoreWritable() const {
    // The damage text doubles as the flag: nothing here clears it, so once set the store stays
    // unwritable.
    return m_damageText.isEmpty() && !data::LSManager::sharedIsReadOnly();
}

QString SaveStatus::problem() const {
    return m_shown;
}

void SaveStatus::update() {
    const QString shown = !m_damageText.isEmpty()    ? m_damageText
                          : !m_unsavedText.isEmpty() ? m_unsavedText
                                                     : m_actionText;
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit problemChanged(m_shown);
}

} // namespace tivra::app

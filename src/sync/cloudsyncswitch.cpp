/*
 * Turns cloud sync on and off and keeps the setting in line with there being an account. Sync
 * needs a signed-in account or a token bridged for the emulator; when an account change leaves
 * neither, sync is switched off. Turning it on, or an account change while it is on, marks the
 * local records for upload and sets both stores sending.
 */
#include "sync/cloudsyncswitch.h"

#include "core/log.h"
#include "core/settings.h"
#include "data/pendingchanges.h"
#include "sync/cloudaccount.h"
#include "sync/cloudconfiguration.h"
#include "sync/folderfsmanager.h"
#include "sync/logcategories.h"
#include "sync/notesfsmanager.h"

namespace tivra::sync {

namespace {
const QString component = QStringLiteral("CloudSync");
} // namespace

// The object is never deleted, and account changes are heard only from the first call on, when the
// constructor connects the signal.
CloudSyncSwitch& CloudSyncSwitch::shared() {
    static CloudSyncSwitch* cloudSwitch = new CloudSyncSwitch;
    return *cloudSwitch;
}

CloudSyncSwitch::CloudSyncSwitch() {
    connect(&CloudAccount::shared(), &CloudAccount::accountChanged, this, &CloudSyncSwitch::accountChanged);
}

bool CloudSyncSwitch::hasAccount() const {
    return CloudAccount::shared().isSignedIn() || CloudConfiguration::bridgesIdToken();
}

bool CloudSyncSwitch::isOn() const {
    return core::Settings::shared().cloudSyncActive() && hasAccount();
}

core::Result<void> CloudSyncSwitch::turnOn() {
    if (!hasAccount())
        return core::Result<void>::failure(core::Error::component(component, noAccountMessage));
    const bool wasOn = core::Settings::shared().cloudSyncActive();
    // Must come before the marking: the stores check this setting before they send and would
    // otherwise let nothing go.
    core::Settings::shared().setCloudSyncActive(true);
    // Runs even when sync was on already, whereas the log line and `changed` are kept for a real
    // switch.
    markEverythingForUpload();
    if (!wasOn) {
        core::Log::line(lcSync(), component, QStringLiteral("Cloud sync turned on"));
        emit changed(true);
    }
    return core::Result<void>::success();
}

void CloudSyncSwitch::turnOff() {
    if (!core::Settings::shared().cloudSyncActive())
        return;
    core::Settings::shared().setCloudSyncActive(false);
    core::Log::line(lcSync(), component, QStringLiteral("Cloud sync turned off"));
    emit changed(false);
}

void CloudSyncSwitch::enforce() {
    if (core::Settings::shared().cloudSyncActive() && !hasAccount())
        turnOff();
}

void CloudSyncSwitch::accountChanged() {
    if (!hasAccount())
        turnOff();
    else if (core::Settings::shared().cloudSyncActive())
        markEverythingForUpload();
}

// The records are marked first because the stores send only what is recorded as pending. If
// marking fails, neither store is prompted.
void CloudSyncSwitch::markEverythingForUpload() {
    core::Error error;
    if (!data::PendingChanges::shared().markAllForUpload(&error)) {
        core::Log::line(lcSync(), component,
                        QStringLiteral("The local records could not be marked for upload: ") +
                            error.localizedDescription());
        return;
    }
    FolderFSManager::shared().sendPendingChanges();
    NotesFSManager::shared().sendPendingChanges();
}

} // namespace tivra::sync

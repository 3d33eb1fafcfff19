#include "app/tivranotesmacapp.h"

#include "data/persistencecontroller.h"
#include "sync/cloudconfiguration.h"
#include "sync/cloudsyncswitch.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"

namespace tivra::app {

Tivra_Notes_macApp::Tivra_Notes_macApp() {
    // The delegate is a member: it exists before anything below runs.
    m_persistenceController = &data::PersistenceController::shared();
    // The settings `cloudSyncActive` and `userID` are read where they are used; the shared
    // state is made by the first view that asks for it.
    // Cloud sync is on only with a signed-in account; signing out turns it off.
    sync::CloudSyncSwitch::shared().enforce();
    // The user's changes reach the cloud through the repositories (recorded as pending until
    // the cloud has started and takes them).
    sync::CloudConfiguration::registerCloudStores();
}

void Tivra_Notes_macApp::startCloud() {
    if (m_cloudStarted)
        return;
    m_cloudStarted = true;
    // The listeners start, and the changes not yet sent go, once the account's ID token is at hand.
    sync::FolderFSManager::shared().startListening();
    sync::NotesFSManager::shared().startListening();
    sync::CloudConfiguration::configureDefault();
}

} // namespace tivra::app

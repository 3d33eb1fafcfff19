#include "sync/cloudconfiguration.h"

#include "data/folderlsmanager.h"
#include "data/noteslsmanager.h"
#include "sync/firestore/client.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"

namespace tivra::sync {

void CloudConfiguration::configureDefault() {
    firestore::Client::configureDefault();
    firestore::Client& client = firestore::Client::shared();
    const QString token = QString::fromLocal8Bit(qgetenv(emulatorIdTokenVariable));
    if (client.isConfigured() && client.configuration().usesEmulator() && !token.isEmpty())
        client.setIdToken(token);
}

void CloudConfiguration::registerCloudStores() {
    data::FolderLSManager::shared().setCloudStore(&FolderFSManager::shared());
    data::NotesLSManager::shared().setCloudStore(&NotesFSManager::shared());
}

} // namespace tivra::sync

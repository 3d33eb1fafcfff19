#include "sync/cloudconfiguration.h"

#include "core/profile.h"
#include "data/folderlsmanager.h"
#include "data/noteslsmanager.h"
#include "sync/cloudaccount.h"
#include "sync/firestore/client.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"

#include <QFile>

namespace tivra::sync {

void CloudConfiguration::configureDefault() {
    firestore::Client::configureDefault();
    firestore::Client& client = firestore::Client::shared();

    // Against the emulator only, a test run may hand the ID token over directly.
    const QString token = QString::fromLocal8Bit(qgetenv(emulatorIdTokenVariable));
    if (client.isConfigured() && client.configuration().usesEmulator() && !token.isEmpty()) {
        client.setIdToken(token);
        return;
    }
    // The signed-in account's ID token goes with every call as bearer, renewed before it expires.
    CloudAccount::shared().keepIdTokenFresh(
        [](const QString& idToken) { firestore::Client::shared().setIdToken(idToken); });
}

void CloudConfiguration::stopCloud() {
    FolderFSManager::shared().stopListening();
    NotesFSManager::shared().stopListening();
    firestore::Client::shared().closeFiles();
}

QStringList CloudConfiguration::deleteCloudFiles() {
    QStringList left;
    for (const QString& path : firestore::Client::filesBeside(core::Profile::dataFile(firestore::Client::pendingWritesFileName)))
        if (QFile::exists(path) && !QFile::remove(path))
            left << path;
    return left;
}

void CloudConfiguration::registerCloudStores() {
    data::FolderLSManager::shared().setCloudStore(&FolderFSManager::shared());
    data::NotesLSManager::shared().setCloudStore(&NotesFSManager::shared());
}

} // namespace tivra::sync

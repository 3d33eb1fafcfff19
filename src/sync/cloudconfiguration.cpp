#include "sync/cloudconfiguration.h"

#include "core/profile.h"
#include "data/folderlsmanager.h"
#include "data/noteslsmanager.h"
#include "sync/cloudaccount.h"
#include "sync/firestore/client.h"
#include "sync/firestore/configuration.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"

#include <QFile>

namespace tivra::sync {

QString CloudConfiguration::bridgedIdToken() {
    const QString token = QString::fromLocal8Bit(qgetenv(emulatorIdTokenVariable));
    if (token.isEmpty())
        return {};
    const firestore::Configuration configuration = firestore::Configuration::load();
    return configuration.isUsable() && configuration.usesEmulator() ? token : QString();
}

bool CloudConfiguration::bridgesIdToken() {
    return !bridgedIdToken().isEmpty();
}

void CloudConfiguration::setIdToken(const QString& token) {
    firestore::Client::shared().setIdToken(token);
    // Listeners waiting for a token start, and the pending changes go.
    FolderFSManager::shared().cloud().tokenChanged();
    NotesFSManager::shared().cloud().tokenChanged();
}

void CloudConfiguration::configureDefault() {
    firestore::Client::configureDefault();
    if (!firestore::Client::shared().isConfigured())
        return;
    // Against the emulator only, a test run may hand the ID token over directly.
    if (const QString token = bridgedIdToken(); !token.isEmpty())
        return setIdToken(token);
    // The signed-in account's ID token goes with every call as bearer, renewed before it expires.
    CloudAccount::shared().keepIdTokenFresh(&CloudConfiguration::setIdToken);
}

void CloudConfiguration::stopCloud() {
    FolderFSManager::shared().stopListening();
    NotesFSManager::shared().stopListening();
    firestore::Client::shared().closeFiles();
}

QStringList CloudConfiguration::deleteCloudFiles() {
    QStringList left;
    for (const QString& path :
         firestore::Client::filesBeside(core::Profile::dataFile(firestore::Client::pendingWritesFileName)))
        if (QFile::exists(path) && !QFile::remove(path))
            left << path;
    return left;
}

void CloudConfiguration::registerCloudStores() {
    data::FolderLSManager::shared().setCloudStore(&FolderFSManager::shared());
    data::NotesLSManager::shared().setCloudStore(&NotesFSManager::shared());
}

} // namespace tivra::sync

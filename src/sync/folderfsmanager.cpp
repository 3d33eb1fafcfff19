#include "sync/folderfsmanager.h"

#include "core/mainqueue.h"
#include "core/notificationcenter.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "sync/cloudwrite.h"
#include "sync/sealedtext.h"

namespace tivra::sync {

using data::Completion;
using data::FolderModel;
using data::Result;
using firestore::DocumentChange;

FolderFSManager& FolderFSManager::shared() {
    static FolderFSManager* store = new FolderFSManager;
    return *store;
}

FolderFSManager::FolderFSManager()
    : m_collection(collectionName),
      m_feed(QStringLiteral("FolderFSManager >>> Folder Observer >>> Error >> "), QStringLiteral("FolderFSManager"),
             [this](const DocumentChange& change, const QString& password) -> OrderedPipeline::Step {
                 bool nameOpened = false;
                 const FolderModel folder = folderFrom(change.document, password, &nameOpened);
                 // This machine's own writes not yet acknowledged are in the local store already,
                 // possibly with later changes: their data never replaces what is stored.
                 const bool mayReplace = nameOpened && !change.document.hasPendingWrites();
                 return [this, type = change.type, folder, mayReplace](std::function<void()> done) {
                     apply(type, folder, mayReplace, done);
                 };
             }) {
    connect(&m_collection, &CloudCollection::pendingWritesChanged, this, &FolderFSManager::pendingWritesChanged);
    connect(&m_collection, &CloudCollection::writeQueued, this, &FolderFSManager::writeQueued);
    connect(&m_feed, &CloudChangeFeed::snapshotApplied, this, &FolderFSManager::snapshotApplied);
    connect(&m_feed, &CloudChangeFeed::listenerFailed, this, &FolderFSManager::listenerFailed);
}

firestore::DocumentData FolderFSManager::documentData(const FolderModel& sealedFolder) {
    return CloudWrite::toDocumentData(sealedFolder.encoded());
}

FolderModel FolderFSManager::folderFrom(const firestore::DocumentSnapshot& document, const QString& password,
                                        bool* nameOpened) {
    FolderModel folder;
    folder.id = document.stringValue(QStringLiteral("id"));
    folder.userId = document.stringValue(QStringLiteral("userId"));
    folder.createdDate = document.stringValue(QStringLiteral("createdDate"));
    const SealedText::Opened name = SealedText::open(document.stringValue(QStringLiteral("name")), password);
    folder.name = name.text;
    if (nameOpened)
        *nameOpened = name.ok();
    return folder;
}

void FolderFSManager::write(const FolderModel& folder, std::function<void(const firestore::DocumentData&)> send,
                            Completion<bool> completion) {
    const QString password = core::Settings::shared().userID();
    if (password.isEmpty())
        return CloudWrite::refuseWithoutUser(errorDomain, completion);
    m_writes.enqueue([folder, password, send, completion]() -> OrderedPipeline::Step {
        const SealedText::Sealed name = SealedText::seal(folder.name, password);
        return [folder, name, send, completion](std::function<void()> done) {
            if (!name.ok()) {
                CloudWrite::reportUnbuildable(errorDomain, SealedText::describe(*name.error), completion);
            } else {
                FolderModel sealed = folder;
                sealed.name = name.text;
                send(documentData(sealed));
            }
            done();
        };
    });
}

void FolderFSManager::addDocument(const FolderModel& folder, Completion<bool> completion) {
    write(folder, [this, completion](const firestore::DocumentData& data) { m_collection.add(data, completion); },
          completion);
}

void FolderFSManager::updateDocument(const FolderModel& folder, Completion<bool> completion) {
    const QString userId = core::Settings::shared().userID();
    write(folder,
          [this, id = folder.id, userId, completion](const firestore::DocumentData& data) {
              m_collection.updateFirst(id, userId, data, core::Error::component(errorDomain), completion);
          },
          completion);
}

void FolderFSManager::deleteDocument(const QString& id, Completion<bool> completion) {
    const QString userId = core::Settings::shared().userID();
    if (userId.isEmpty())
        return CloudWrite::refuseWithoutUser(errorDomain, completion);
    // Behind the writes still being sealed, so that a delete never overtakes them.
    m_writes.enqueueStep([this, id, userId, completion](std::function<void()> done) {
        m_collection.deleteFirst(id, userId, completion);
        done();
    });
}

void FolderFSManager::startListening() {
    m_feed.start(m_collection);
}

void FolderFSManager::stopListening() {
    m_feed.stop();
}

void FolderFSManager::apply(DocumentChange::Type type, const FolderModel& folder, bool mayReplace,
                            std::function<void()> done) {
    data::FolderLSManager& repository = data::FolderLSManager::shared();
    auto notify = [done](const QString& name) { return CloudChangeFeed::notifyThen(name, done); };
    // The repository's work runs as a block on its context's queue, like every other caller's.
    core::performOnMain([&repository, type, folder, mayReplace, notify] {
        switch (type) {
        case DocumentChange::Type::Added:
            // A listener's first delivery lists every document as added, also those this machine
            // already holds: one renamed elsewhere while this machine was not listening takes the
            // cloud's version, as a modification would. Only with cloud sync on (local changes
            // then go to the cloud too) and only when the name could be opened; records missing
            // from the cloud are kept, they may never have been uploaded.
            repository.fetchFolder(folder.id, [&repository, folder, mayReplace, notify](
                                                  const Result<std::optional<FolderModel>>& stored) {
                const bool changedElsewhere = stored.isSuccess() && stored.value() && mayReplace &&
                                              repository.cloudSync() && stored.value()->name != folder.name;
                core::performOnMain([&repository, folder, notify, changedElsewhere] {
                    if (changedElsewhere)
                        repository.updateFolder(folder, false, notify(core::Notification::folderModified));
                    else
                        repository.addFolder(folder, false, notify(core::Notification::newFolderAdded));
                });
            });
            break;
        case DocumentChange::Type::Modified:
            repository.updateFolder(folder, false, notify(core::Notification::folderModified));
            break;
        case DocumentChange::Type::Removed:
            repository.deleteFolder(folder, notify(core::Notification::folderRemoved), false);
            break;
        }
    });
}

} // namespace tivra::sync

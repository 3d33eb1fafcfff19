#include "data/storedlistsreader.h"

#include "core/background.h"
#include "data/folderlsmanager.h"
#include "data/lsmanager.h"
#include "data/noteslsmanager.h"
#include "data/sortednotes.h"
#include "data/storecontext.h"

#include <future>
#include <memory>
#include <optional>

namespace tivra::data {

namespace {

/// Every note and folder of the store at `path`, read over a connection of its own.
StoredLists readStored(const QString& path, const QStringList& entities) {
    StoredLists lists;
    core::Error error;
    // The schema is in place: the main context made it.
    const std::unique_ptr<StoreContext> context = StoreContext::open(path, QString(), entities, &error);
    if (!context)
        return lists;
    if (NoteChanges notes; NotesLSManager::readAllStored(*context, &notes, &error)) {
        // Put in order here, so the main thread only takes the list over.
        lists.noteSequence = notes.lastSequence;
        lists.notes.emplace();
        lists.notes->apply(std::move(notes));
    }
    if (QList<FolderModel> folders; FolderLSManager::readAllStored(*context, &folders, &error))
        lists.folders = std::move(folders);
    return lists;
}

/// The read `readAhead` started, until `readInBackground` takes it (main thread only).
std::optional<std::future<StoredLists>> readingAhead;

} // namespace

void StoredListsReader::readAhead() {
    const StoreContext& store = LSManager::shared().viewContext();
    // A thread of its own: the application, its thread pool and its main queue may not exist yet.
    readingAhead = std::async(std::launch::async, [path = store.path(), entities = store.entityNames()] {
        return readStored(path, entities);
    });
}

void StoredListsReader::readInBackground(std::function<void(StoredLists)> done) {
    // The folders are few: when the worker's connection could not read them, the main one may.
    auto finish = [done = std::move(done)](StoredLists lists) {
        if (QList<FolderModel> folders; !lists.folders) {
            core::Error error;
            if (FolderLSManager::readAllStored(LSManager::shared().viewContext(), &folders, &error))
                lists.folders = std::move(folders);
        }
        done(std::move(lists));
    };
    if (readingAhead) {
        auto reading = std::make_shared<std::future<StoredLists>>(std::move(*readingAhead));
        readingAhead.reset();
        core::performInBackground([reading] { return reading->get(); }, std::move(finish));
        return;
    }
    const StoreContext& store = LSManager::shared().viewContext();
    core::performInBackground(
        [path = store.path(), entities = store.entityNames()] { return readStored(path, entities); },
        std::move(finish));
}

} // namespace tivra::data

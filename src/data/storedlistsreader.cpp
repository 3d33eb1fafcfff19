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
#include <utility>

namespace tivra::data {

namespace {

/// Every note and folder of the store at `path`, read over a connection of its own.
StoredLists readStored(const QString& path, const QStringList& entities) {
    StoredLists lists;
    core::Error error;
    // The schema is in place: the main context made it. The connection never leaves this thread.
    const std::unique_ptr<StoreContext> context =
        StoreContext::open(path, QString(), entities, &error, StoreContext::Access::ReadWriteOneThread);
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

/// A read running on a thread of its own; what it read is handed over once, by moving it out.
using Reading = std::shared_future<std::shared_ptr<StoredLists>>;

Reading startReading(const QString& path, const QStringList& entities) {
    // A thread of its own: the application, its thread pool and its main queue may not exist yet.
    return std::async(std::launch::async,
                      [path, entities] { return std::make_shared<StoredLists>(readStored(path, entities)); })
        .share();
}

/// A read and what its lists go to, handed over once: when the read ends, or earlier to a main
/// thread that waits for it (main thread only).
struct Delivery {
    Reading reading;
    std::function<void(StoredLists)> finish;
    bool delivered = false;

    void deliver() {
        if (std::exchange(delivered, true))
            return;
        finish(std::move(*reading.get()));
    }
};

/// The read `readAhead` started, until `readInBackground` takes it (main thread only).
std::optional<Reading> readingAhead;
/// The read the last `readInBackground` awaits (main thread only).
std::weak_ptr<Delivery> awaited;

} // namespace

void StoredListsReader::readAhead() {
    const StoreContext& store = LSManager::shared().viewContext();
    readingAhead = startReading(store.path(), store.entityNames());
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
    if (!readingAhead)
        readAhead();
    auto delivery = std::make_shared<Delivery>(Delivery{std::move(*readingAhead), std::move(finish)});
    readingAhead.reset();
    awaited = delivery;
    core::performInBackground([reading = delivery->reading] { return reading.wait(), true; },
                              [delivery](bool) { delivery->deliver(); });
}

bool StoredListsReader::finishWithin(std::chrono::milliseconds timeout) {
    const std::shared_ptr<Delivery> delivery = awaited.lock();
    if (!delivery || delivery->delivered || delivery->reading.wait_for(timeout) != std::future_status::ready)
        return false;
    delivery->deliver();
    return true;
}

} // namespace tivra::data

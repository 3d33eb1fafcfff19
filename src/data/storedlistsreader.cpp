#include "data/storedlistsreader.h"

#include "core/background.h"
#include "data/folderlsmanager.h"
#include "data/lsmanager.h"
#include "data/noteslsmanager.h"
#include "data/shownfolder.h"
#include "data/sortednotes.h"
#include "data/storecontext.h"

#include <QSet>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tivra::data {

namespace {

/// How long a read waits for `readRest` at most before it reads every note anyway.
constexpr std::chrono::seconds restWaitLimit(3);

/// How many folders not stored the first screen of Quick Notes reads the notes of; with more, their
/// notes come with every other note.
constexpr qsizetype maxMissingFoldersRead = 32;

/// Every folder, each folder's count and the notes of `folderId`, read over `context`. For Quick
/// Notes, also the notes of a few folders that are not stored, which show there.
FirstScreen readFirstScreen(StoreContext& context, const QString& folderId) {
    FirstScreen first{folderId, {}, {}, {}};
    core::Error error;
    if (QHash<QString, int> counts; NotesLSManager::readNoteCounts(context, &counts, &error))
        first.noteCounts = std::move(counts);
    if (QList<FolderModel> folders; FolderLSManager::readAllStored(context, &folders, &error))
        first.folders = std::move(folders);
    QStringList shownHere{folderId};
    if (folderId == quickNotesFolderId && first.noteCounts && first.folders) {
        QSet<QString> stored;
        for (const FolderModel& folder : std::as_const(*first.folders))
            stored.insert(folder.id);
        QStringList missing;
        for (auto it = first.noteCounts->cbegin(); it != first.noteCounts->cend(); ++it) {
            if (!it.key().isEmpty() && ShownFolder::of(it.key(), stored) == quickNotesFolderId &&
                it.key() != quickNotesFolderId)
                missing << it.key();
        }
        if (missing.size() <= maxMissingFoldersRead)
            shownHere << missing;
    }
    NoteChanges notes;
    notes.complete = true;
    bool read = true;
    for (const QString& id : std::as_const(shownHere)) {
        NoteChanges ofFolder;
        read = read && NotesLSManager::readFolderStored(context, id, &ofFolder, &error);
        notes.notes << ofFolder.notes;
    }
    if (read) {
        first.notes.emplace();
        first.notes->apply(std::move(notes));
    }
    return first;
}

/// Every note and folder, read over `context`.
StoredLists readStored(StoreContext& context) {
    StoredLists lists;
    core::Error error;
    if (NoteChanges notes; NotesLSManager::readAllStored(context, &notes, &error)) {
        // Put in order here, so the main thread only takes the list over.
        lists.noteSequence = notes.lastSequence;
        lists.notes.emplace();
        lists.notes->apply(std::move(notes));
    }
    if (QList<FolderModel> folders; FolderLSManager::readAllStored(context, &folders, &error))
        lists.folders = std::move(folders);
    return lists;
}

/// What the reading thread shares with the main thread.
struct ReadState {
    std::promise<std::shared_ptr<FirstScreen>> first;
    std::promise<std::shared_ptr<StoredLists>> full;
    std::atomic<bool> finished = false;

    /// Lets the read go on to every note, or, `abandon`ed, stop after the first screen.
    void tell(bool abandon) {
        {
            const std::lock_guard lock(m_mutex);
            m_told = true;
            m_abandoned = m_abandoned || abandon;
        }
        m_changed.notify_all();
    }
    /// Waits to be told, a while at most; false when the read is abandoned.
    bool waitToGoOn() {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, restWaitLimit, [this] { return m_told; });
        return !m_abandoned;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_told = false;
    bool m_abandoned = false;
};

/// The reading threads (main thread only). At exit every read still running is abandoned and its
/// thread waited for, so that none outlives what it uses.
class ReadingThreads {
public:
    ReadingThreads() = default;
    ReadingThreads(const ReadingThreads&) = delete;
    ReadingThreads& operator=(const ReadingThreads&) = delete;
    ~ReadingThreads() {
        for (auto& [thread, state] : m_threads)
            state->tell(true);
        for (auto& [thread, state] : m_threads)
            thread.join();
    }
    void add(std::thread thread, std::shared_ptr<ReadState> state) {
        // Those that ended are let go of at once.
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if (it->second->finished) {
                it->first.join();
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
        m_threads.emplace_back(std::move(thread), std::move(state));
    }

private:
    std::vector<std::pair<std::thread, std::shared_ptr<ReadState>>> m_threads;
};

/// Declared before the reads below, so that it is destroyed after them.
ReadingThreads readingThreads;

/// A read running on a thread of its own (main thread only); what it read is handed over once,
/// by moving it out.
struct Reading {
    QString folderId;
    std::shared_ptr<ReadState> state;
    std::shared_future<std::shared_ptr<FirstScreen>> first;
    std::shared_future<std::shared_ptr<StoredLists>> full;

    void goOn() { state->tell(false); }
    /// Nobody takes what it reads: it stops after the first screen.
    void abandon() { state->tell(true); }
};

Reading startReading(const QString& path, const QStringList& entities, const QString& folderId) {
    auto state = std::make_shared<ReadState>();
    Reading reading{folderId, state, state->first.get_future().share(), state->full.get_future().share()};
    // A thread of its own: the application, its thread pool and its main queue may not exist yet.
    std::thread thread([state, path, entities, folderId] {
        core::Error error;
        // The schema is in place: the main context made it. The connection never leaves this thread.
        const std::unique_ptr<StoreContext> context =
            StoreContext::open(path, nullptr, entities, &error, StoreContext::Access::ReadWriteOneThread);
        state->first.set_value(std::make_shared<FirstScreen>(context ? readFirstScreen(*context, folderId)
                                                                     : FirstScreen{folderId, {}, {}, {}}));
        const bool goOn = state->waitToGoOn();
        state->full.set_value(
            std::make_shared<StoredLists>(context && goOn ? readStored(*context) : StoredLists()));
        state->finished = true;
    });
    readingThreads.add(std::move(thread), state);
    return reading;
}

/// A read and what its lists go to, each handed over once (main thread only): the first screen
/// when it is read, or earlier to a main thread that waits for it; every note after `readRest`.
struct Delivery {
    Reading reading;
    std::function<void(FirstScreen)> first;
    std::function<void(StoredLists)> done;
    bool firstDelivered = false;
    bool restStarted = false;

    Delivery() = default;
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    ~Delivery() {
        if (!restStarted && reading.state)
            reading.abandon();
    }
    void deliverFirst() {
        if (!std::exchange(firstDelivered, true))
            first(std::move(*reading.first.get()));
    }
};

/// The read `readAhead` started, until `readInBackground` takes it (main thread only).
std::optional<Reading> readingAhead;
/// The read the last `readInBackground` awaits (main thread only).
std::shared_ptr<Delivery> awaited;

/// The folders are few: when the worker's connection could not read them, the main one may.
void readFoldersIfMissing(std::optional<QList<FolderModel>>* folders) {
    if (QList<FolderModel> read; !*folders) {
        core::Error error;
        if (FolderLSManager::readAllStored(LSManager::shared().viewContext(), &read, &error))
            *folders = std::move(read);
    }
}

} // namespace

void StoredListsReader::readAhead(const QString& firstFolderId) {
    const StoreContext& store = LSManager::shared().viewContext();
    if (readingAhead)
        readingAhead->abandon();
    readingAhead = startReading(store.path(), store.entityNames(), firstFolderId);
}

void StoredListsReader::readInBackground(const QString& firstFolderId, std::function<void(FirstScreen)> first,
                                         std::function<void(StoredLists)> done) {
    if (!readingAhead || readingAhead->folderId != firstFolderId)
        readAhead(firstFolderId);
    auto delivery = std::make_shared<Delivery>();
    delivery->reading = std::move(*readingAhead);
    readingAhead.reset();
    delivery->first = [first = std::move(first)](FirstScreen screen) {
        readFoldersIfMissing(&screen.folders);
        first(std::move(screen));
    };
    delivery->done = [done = std::move(done)](StoredLists lists) {
        readFoldersIfMissing(&lists.folders);
        done(std::move(lists));
    };
    awaited = delivery;
    core::performInBackground([reading = delivery->reading.first] { return reading.wait(), true; },
                              [delivery](bool) { delivery->deliverFirst(); });
}

bool StoredListsReader::finishWithin(std::chrono::milliseconds timeout) {
    const std::shared_ptr<Delivery> delivery = awaited;
    if (!delivery || delivery->firstDelivered ||
        delivery->reading.first.wait_for(timeout) != std::future_status::ready)
        return false;
    delivery->deliverFirst();
    return true;
}

void StoredListsReader::readRest() {
    const std::shared_ptr<Delivery> delivery = awaited;
    if (!delivery || std::exchange(delivery->restStarted, true))
        return;
    delivery->reading.goOn();
    core::performInBackground([reading = delivery->reading.full] { return reading.wait(), true; },
                              [delivery](bool) {
                                  delivery->deliverFirst(); // the first screen always comes first
                                  delivery->done(std::move(*delivery->reading.full.get()));
                              });
}

} // namespace tivra::data

#pragma once

#include "data/storedlists.h"

#include <chrono>
#include <functional>

namespace tivra::data {

/// Reads the stored lists on a worker thread over a connection of its own, so that neither the
/// main thread nor the store's writer waits for it, whatever the number of notes: the lists'
/// first load.
class StoredListsReader final {
public:
    /// Starts reading the lists of the shared local store (opening it first) on a thread of its
    /// own, at once, before the application exists if need be; the next `readInBackground` takes
    /// this read over instead of starting another. Lists changed meanwhile are the caller's to
    /// catch up on, as after any read.
    static void readAhead();
    /// Reads the lists of the shared local store; `done` runs on the main thread.
    static void readInBackground(std::function<void(StoredLists)> done);
    /// Waits at most `timeout` for the read the last `readInBackground` started; when it ends in
    /// time, that call's `done` runs now, on this (the main) thread, and not again later. False
    /// when the read is still running (or none is awaited).
    static bool finishWithin(std::chrono::milliseconds timeout);
};

} // namespace tivra::data

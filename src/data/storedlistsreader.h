#pragma once

#include "data/firstscreen.h"
#include "data/storedlists.h"

#include <chrono>
#include <functional>

namespace tivra::data {

/// Reads the stored lists on a thread of its own over a connection of its own, so that neither
/// the main thread nor the store's writer waits for it, whatever the number of notes: the lists'
/// first load. It reads in two steps: first what the window shows first (`FirstScreen`: every
/// folder, each folder's count, and the notes of the folder the notes list opens on), then,
/// once told to go on (`readRest`), every note, so that reading many notes need not compete
/// with the start of the window.
class StoredListsReader final {
public:
    /// Starts reading the lists of the shared local store (opening it first), the notes list
    /// opening on `firstFolderId`, at once, before the application exists if need be; the next
    /// `readInBackground` for the same folder takes this read over instead of starting another.
    /// Lists changed meanwhile are the caller's to catch up on, as after any read.
    static void readAhead(const QString& firstFolderId);
    /// Reads the lists of the shared local store: `first` gets the first screen; after
    /// `readRest`, `done` gets every note and folder. Both run on the main thread, in that order.
    static void readInBackground(const QString& firstFolderId, std::function<void(FirstScreen)> first,
                                 std::function<void(StoredLists)> done);
    /// Waits at most `timeout` for the first screen of the read the last `readInBackground`
    /// started; when it is read in time, that call's `first` runs now, on this (the main) thread,
    /// and not again later. False when it is still being read (or no read is awaited).
    static bool finishWithin(std::chrono::milliseconds timeout);
    /// Lets the read the last `readInBackground` started go on to every note (main thread). A
    /// read never told waits a few seconds at most, then goes on by itself.
    static void readRest();
};

} // namespace tivra::data

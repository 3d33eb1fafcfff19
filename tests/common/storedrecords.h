#pragma once

// Folders and notes put into the profile's store through the repositories, as the app stores them,
// each waited for until it is stored.

#include "core/mainqueue.h"
#include "core/result.h"
#include "data/folderlsmanager.h"
#include "data/noteslsmanager.h"

#include <QtTest>

inline void addFolder(const tivra::data::FolderModel& folder) {
    bool done = false;
    tivra::core::performOnMain([&] {
        tivra::data::FolderLSManager::shared().addFolder(
            folder, false, [&](const tivra::core::Result<bool>&) { done = true; });
    });
    QTRY_VERIFY(done);
}

inline void addNote(const tivra::data::Note& note) {
    bool done = false;
    tivra::core::performOnMain([&] {
        tivra::data::NotesLSManager::shared().addNote(note, false,
                                                      [&](const tivra::core::Result<bool>&) { done = true; });
    });
    QTRY_VERIFY(done);
}

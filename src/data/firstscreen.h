#pragma once

#include "data/foldermodel.h"
#include "data/sortednotes.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tivra::data {

/// What the window shows first, as stored: every folder in store order, how many notes each
/// folder holds, and the notes of the one folder the notes list opens on, in the lists' order;
/// none for what could not be read. A plain value.
struct FirstScreen {
    QString folderId;
    std::optional<SortedNotes> notes;
    std::optional<QHash<QString, int>> noteCounts;
    std::optional<QList<FolderModel>> folders;
};

} // namespace tivra::data

#pragma once

#include "data/foldermodel.h"
#include "data/sortednotes.h"

#include <QList>

#include <optional>

namespace tivra::data {

/// What the lists show, as stored: every note without its content, in the lists' order, with the
/// change log's last sequence number the read accounts for, and every folder in store order;
/// none for a list that could not be read. A plain value.
struct StoredLists {
    std::optional<SortedNotes> notes;
    qint64 noteSequence = 0;
    std::optional<QList<FolderModel>> folders;
};

} // namespace tivra::data

#pragma once

#include "data/foldermodel.h"
#include "data/notechanges.h"

#include <QList>

#include <optional>

namespace tivra::data {

/// What the lists show, as stored: every note without its content, already in the lists' order
/// (`complete`), and every folder in store order; none for a list that could not be read.
/// A plain value.
struct StoredLists {
    std::optional<NoteChanges> notes;
    std::optional<QList<FolderModel>> folders;
};

} // namespace tivra::data

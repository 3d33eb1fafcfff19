#pragma once

#include "data/foldermodel.h"
#include "data/note.h"
#include "data/notelistitem.h"

#include <QList>

namespace tivra::data {

/// The lists' order: newest first by the creation-date text (compared as text, greatest first);
/// records with equal dates keep the order they came in.
class NewestFirst final {
public:
    /// Sorts notes newest first, stable.
    static void sort(QList<Note>& notes);
    /// Sorts list items newest first, stable.
    static void sort(QList<NoteListItem>& notes);
    /// Sorts folders newest first, stable.
    static void sort(QList<FolderModel>& folders);
};

} // namespace tivra::data

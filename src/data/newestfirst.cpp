/*
 * Sorts notes, list items and folders in place by descending creation-date text, with one overload
 * for each record type.
 */
#include "data/newestfirst.h"

#include <algorithm>

namespace tivra::data {

void NewestFirst::sort(QList<Note>& notes) {
    // The comparison must stay strict: with ">=" equal dates would each precede the other, which
    // std::stable_sort does not allow.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.createdDate > b.createdDate; });
}

void NewestFirst::sort(QList<NoteListItem>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const NoteListItem& a, const NoteListItem& b) {
        return a.createdDate > b.createdDate;
    });
}

void NewestFirst::sort(QList<FolderModel>& folders) {
    std::stable_sort(folders.begin(), folders.end(), [](const FolderModel& a, const FolderModel& b) {
        return a.createdDate > b.createdDate;
    });
}

} // namespace tivra::data

#pragma once

#include "data/notelistitem.h"

#include <QString>

namespace tivra::data {

/// A note in Recently Deleted as the lists show it (no content), with the time it was deleted.
/// A plain value.
struct DeletedNote {
    NoteListItem note;
    QString deletedDate; ///< "yyyy-MM-dd HH:mm:ss +0000", UTC

    bool operator==(const DeletedNote&) const = default;
};

} // namespace tivra::data

/*
 * Reads a whole note by its id, from the note store or from Recently Deleted, and answers a failed
 * store read with a logged warning.
 */
#include "ui/home/noteopener.h"

#include "core/log.h"
#include "data/noteslsmanager.h"
#include "data/recentlydeleted.h"
#include "ui/home/logcategories.h"

namespace tivra::ui::home {

std::optional<data::Note> NoteOpener::note(const data::NoteListItem& item) {
    std::optional<data::Note> stored;
    core::Error error;
    if (!data::NotesLSManager::shared().readNote(item.id, &stored, &error)) {
        core::Log::write(lcHome(), core::Log::Level::Warning,
                         QStringLiteral("The note could not be opened: ") + error.localizedDescription());
        return std::nullopt;
    }
    // The read worked but found nothing, so the list item supplies every field except the content.
    if (!stored)
        return item.withContent(QString());
    return stored;
}

std::optional<data::Note> NoteOpener::deletedNote(const QString& id) {
    std::optional<data::Note> kept;
    core::Error error;
    if (!data::RecentlyDeleted::shared().readNote(id, &kept, nullptr, &error))
        core::Log::write(lcHome(), core::Log::Level::Warning,
                         QStringLiteral("The deleted note could not be opened: ") +
                             error.localizedDescription());
    // A note that is simply not there gives an empty result without a log line.
    return kept;
}

} // namespace tivra::ui::home

#include "data/noteslsmanager.h"

#include "core/mainqueue.h"
#include "core/notificationcenter.h"
#include "data/lsmanager.h"

namespace tivra::data {

NotesLSManager& NotesLSManager::shared() {
    static NotesLSManager* manager = new NotesLSManager;
    return *manager;
}

void NotesLSManager::updateNoteContent(const Note& note, bool sync, BoolCompletion completion) {
    Q_UNUSED(sync)
    StoreContext& context = LSManager::shared().viewContext();
    core::Error error;
    const bool ok = context.write(QStringLiteral("UPDATE NoteListCD SET content = ? WHERE rowid = "
                                                 "(SELECT rowid FROM NoteListCD WHERE id = ? ORDER BY rowid LIMIT 1)"),
                                  {note.content, note.id}, &error)
                    && context.save(&error);
    core::performOnMain([ok, error, completion] {
        if (!ok)
            return completion(false, error);
        core::NotificationCenter::defaultCenter().post(core::Notification::noteModified);
        completion(true, std::nullopt);
    });
}

} // namespace tivra::data

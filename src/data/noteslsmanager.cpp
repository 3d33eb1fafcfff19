#include "data/noteslsmanager.h"

#include "core/mainqueue.h"
#include "core/notificationcenter.h"
#include "data/lsmanager.h"
#include "data/notelistcd.h"
#include "data/storecontext.h"

namespace tivra::data {
namespace {

/// The row id of the first stored note with that id, 0 when none, -1 on a read error.
qint64 findRow(StoreContext& context, const QString& id) {
    auto statement = context.query(QStringLiteral("SELECT rowid FROM NoteListCD WHERE id = ? ORDER BY rowid LIMIT 1"));
    statement->bind(1, id);
    if (statement->next())
        return statement->integer(0);
    return statement->failed() ? -1 : 0;
}

void finish(const QString& notification, const NotesLSManager::BoolCompletion& completion) {
    core::performOnMain([notification, completion] {
        core::NotificationCenter::defaultCenter().post(notification);
        completion(true, std::nullopt);
    });
}

void fail(const core::Error& error, const NotesLSManager::BoolCompletion& completion) {
    core::performOnMain([error, completion] { completion(false, error); });
}

} // namespace

NotesLSManager& NotesLSManager::shared() {
    static NotesLSManager* manager = new NotesLSManager;
    return *manager;
}

void NotesLSManager::addNote(const Note& note, bool, BoolCompletion completion) {
    StoreContext& context = LSManager::shared().viewContext();
    const qint64 row = findRow(context, note.id);
    if (row < 0)
        return fail(core::Error::component(QStringLiteral("NotesLSManager"), QStringLiteral("read failed")), completion);
    if (row > 0)
        return completion(true, std::nullopt);
    core::Error error;
    if (!NoteListCD::fromRecord(note).insert(context, &error) || !context.save(&error))
        return fail(error, completion);
    finish(core::Notification::newNoteAdded, completion);
}

void NotesLSManager::updateNoteContent(const Note& note, bool, BoolCompletion completion) {
    StoreContext& context = LSManager::shared().viewContext();
    const qint64 row = findRow(context, note.id);
    if (row < 0)
        return fail(core::Error::component(QStringLiteral("NotesLSManager"), QStringLiteral("read failed")), completion);
    core::Error error;
    if (row > 0 && !context.write(QStringLiteral("UPDATE NoteListCD SET content = ? WHERE rowid = ?"),
                                  {note.content, QString::number(row)}, &error))
        return fail(error, completion);
    if (!context.save(&error))
        return fail(error, completion);
    finish(core::Notification::noteModified, completion);
}

void NotesLSManager::deleteNote(const Note& note, BoolCompletion completion, bool) {
    StoreContext& context = LSManager::shared().viewContext();
    const qint64 row = findRow(context, note.id);
    if (row <= 0)
        return completion(false, core::Error::component(QStringLiteral("NotesLSManager")));
    core::Error error;
    if (!context.write(QStringLiteral("DELETE FROM NoteListCD WHERE rowid = ?"), {QString::number(row)}, &error) ||
        !context.save(&error))
        return fail(error, completion);
    finish(core::Notification::noteRemoved, completion);
}

} // namespace tivra::data

/*
 * Fixes the order in which a write ends: the change is announced, the completion succeeds, and
 * only then are pending changes sent. `finish` posts those steps to the main queue, `finishNow`
 * performs them directly, and `recordPending` stores the pending change beforehand through the
 * caller's context.
 */
#include "data/writefinisher.h"

#include "core/mainqueue.h"

namespace tivra::data {

void WriteFinisher::later(std::function<void()> block) {
    core::performOnMain(std::move(block));
}

void WriteFinisher::finish(bool sync, std::function<void()> announce, std::function<void()> sendPending,
                           core::Completion<bool> completion) {
    later([sync, announce = std::move(announce), sendPending = std::move(sendPending),
           completion = std::move(completion)] { finishNow(sync, announce, sendPending, completion); });
}

void WriteFinisher::finishNow(bool sync, const std::function<void()>& announce,
                              const std::function<void()>& sendPending,
                              const core::Completion<bool>& completion) {
    if (announce)
        announce();
    completion(core::Result<bool>::success(true));
    if (sync && sendPending)
        sendPending();
}

bool WriteFinisher::recordPending(StoreContext& context, bool sync, const QString& entity, const QString& id,
                                  PendingKind kind, core::Error* error) {
    // Without `sync` this returns true and leaves `error` untouched, so callers can chain it after
    // the write itself.
    return !sync || PendingChanges(context).record(entity, id, kind, error);
}

} // namespace tivra::data

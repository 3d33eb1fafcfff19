#include "data/writefinisher.h"

#include "core/mainqueue.h"
#include "core/notificationcenter.h"

namespace tivra::data {

void WriteFinisher::later(std::function<void()> block) {
    core::performOnMain(std::move(block));
}

void WriteFinisher::finish(bool sync, const QString& notification, std::function<void()> sendPending,
                           core::Completion<bool> completion) {
    later([sync, notification, sendPending = std::move(sendPending), completion = std::move(completion)] {
        finishNow(sync, notification, sendPending, completion);
    });
}

void WriteFinisher::finishNow(bool sync, const QString& notification,
                              const std::function<void()>& sendPending,
                              const core::Completion<bool>& completion) {
    core::NotificationCenter::defaultCenter().post(notification);
    completion(core::Result<bool>::success(true));
    if (sync && sendPending)
        sendPending();
}

bool WriteFinisher::recordPending(StoreContext& context, bool sync, const QString& entity, const QString& id,
                                  PendingKind kind, core::Error* error) {
    return !sync || PendingChanges(context).record(entity, id, kind, error);
}

} // namespace tivra::data

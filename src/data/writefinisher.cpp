#include "data/writefinisher.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "core/notificationcenter.h"
#include "core/settings.h"

namespace tivra::data {

void WriteFinisher::later(std::function<void()> block) {
    core::performOnMain(std::move(block));
}

void WriteFinisher::finish(const QString& component, bool sync, const QString& notification, CloudCall cloudCall,
                           Completion<bool> completion) {
    later([component, sync, notification, cloudCall = std::move(cloudCall), completion = std::move(completion)] {
        if (sync && core::Settings::shared().cloudSyncActive()) {
            if (cloudCall) {
                // The cloud store reports to the completion; its listener brings the change back.
                cloudCall(completion);
                return;
            }
            // Nothing can carry the change to the cloud in this process: it stays in the local
            // store, and the shared state hears of it now.
            core::Log::line(component, QStringLiteral("no cloud store registered; change kept in the local store"));
        }
        core::NotificationCenter::defaultCenter().post(notification);
        completion(Result<bool>::success(true));
    });
}

} // namespace tivra::data

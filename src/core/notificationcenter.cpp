/*
 * Delivers named messages through the single signal `posted`: each post reaches every observer's
 * lambda, and the lambda runs its handler only when the names match.
 */
#include "core/notificationcenter.h"

namespace tivra::core {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never deleted, so it stays usable while static objects are destroyed at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

QMetaObject::Connection NotificationCenter::addObserver(const QString& name, const QObject* context,
                                                        Handler handler) {
    return connect(this, &NotificationCenter::posted, context,
                   [name, handler = std::move(handler)](const QString& posted, const QVariantMap& info) {
                       if (posted == name)
                           handler(info);
                   });
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    emit posted(name, userInfo);
}

} // namespace tivra::core

/*
 * Queues blocks on the application object's thread; the queued connection defers them even when
 * the caller is already there.
 */
#include "core/mainqueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace tivra::core {

void performOnMain(std::function<void()> block) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(block), Qt::QueuedConnection);
}

void performOnMainAfter(int milliseconds, std::function<void()> block) {
    // Starting the timer there spares the calling thread an event loop.
    performOnMain([milliseconds, block = std::move(block)]() mutable {
        QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(block));
    });
}

} // namespace tivra::core

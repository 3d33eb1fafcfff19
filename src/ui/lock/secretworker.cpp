#include "ui/lock/secretworker.h"

#include "core/mainqueue.h"

#include <QThreadPool>

namespace tivra::ui::lock {

namespace {

template <typename Work, typename Done>
void runOffMain(QObject* context, Work work, Done done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto outcome = work();
        // The guard is only read on the main thread, where the context lives and dies.
        core::performOnMain([guard, done = std::move(done), outcome = std::move(outcome)] {
            if (guard)
                done(outcome);
        });
    });
}

} // namespace

void SecretWorker::protect(const QString& secret, QObject* context, std::function<void(const QString&)> done) {
    runOffMain(context, [secret] { return ProtectedSecret::protect(secret); }, std::move(done));
}

void SecretWorker::verify(const QString& secret, const QString& stored, ProtectedSecret::Legacy legacy,
                          QObject* context, std::function<void(ProtectedSecret::Verification)> done) {
    runOffMain(context, [secret, stored, legacy] { return ProtectedSecret::verify(secret, stored, legacy); },
               std::move(done));
}

} // namespace tivra::ui::lock

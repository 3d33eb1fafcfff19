#include "ui/lock/secretworker.h"

#include "core/background.h"

namespace tivra::ui::lock {

namespace {

template <typename Work, typename Done> void runOffMain(QObject* context, Work work, Done done) {
    // The guard is only read on the main thread, where the context lives and dies.
    core::performInBackground(
        std::move(work), [guard = QPointer<QObject>(context), done = std::move(done)](const auto& outcome) {
            if (guard)
                done(outcome);
        });
}

} // namespace

void SecretWorker::protect(const QString& secret, QObject* context,
                           std::function<void(const QString&)> done) {
    runOffMain(
        context, [secret] { return ProtectedSecret::protect(secret); }, std::move(done));
}

void SecretWorker::verify(const QString& secret, const QString& stored, ProtectedSecret::Legacy legacy,
                          QObject* context, std::function<void(ProtectedSecret::Verification)> done) {
    runOffMain(
        context, [secret, stored, legacy] { return ProtectedSecret::verify(secret, stored, legacy); },
        std::move(done));
}

} // namespace tivra::ui::lock

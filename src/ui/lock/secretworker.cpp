/*
 * Moves hashing and checking off the main thread. Each method copies its arguments into a job and
 * passes it with the completion to `runOffMain`, which calls the completion only while the context
 * object still exists.
 */
#include "ui/lock/secretworker.h"

#include "core/background.h"
#include "ui/lock/patternsecret.h"

namespace tivra::ui::lock {

namespace {

// The `QPointer` turns null when the context is destroyed, so a completion that captured a raw
// pointer to it is not run afterwards. A null `context` therefore means that the outcome is
// discarded.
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

void SecretWorker::protectPattern(const QList<int>& dots, QObject* context,
                                  std::function<void(const QString&)> done) {
    runOffMain(
        context, [dots] { return PatternSecret::protect(dots); }, std::move(done));
}

// `side` is captured together with `dots`, so resizing the grid during the check does not change
// the centres that an older stored form is compared with.
void SecretWorker::verifyPattern(const QList<int>& dots, double side, const QString& stored, QObject* context,
                                 std::function<void(ProtectedSecret::Verification)> done) {
    runOffMain(
        context, [dots, side, stored] { return PatternSecret::verify(dots, side, stored); }, std::move(done));
}

} // namespace tivra::ui::lock

#pragma once

#include "ui/lock/protectedsecret.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace tivra::ui::lock {

/// Runs the slow hashing of `ProtectedSecret` on a worker thread and hands the outcome back on the
/// main thread, in the order requests finish. The completion is dropped when `context` is gone.
class SecretWorker final {
public:
    /// Makes the protected form of `secret` off the main thread.
    static void protect(const QString& secret, QObject* context, std::function<void(const QString&)> done);
    /// Verifies `secret` against `stored` off the main thread.
    static void verify(const QString& secret, const QString& stored, ProtectedSecret::Legacy legacy,
                       QObject* context, std::function<void(ProtectedSecret::Verification)> done);
    /// Makes the stored form of a pattern (`PatternSecret::protect`) off the main thread.
    static void protectPattern(const QList<int>& dots, QObject* context,
                               std::function<void(const QString&)> done);
    /// Checks a pattern drawn on a grid of `side` points against `stored` (`PatternSecret::verify`)
    /// off the main thread.
    static void verifyPattern(const QList<int>& dots, double side, const QString& stored, QObject* context,
                              std::function<void(ProtectedSecret::Verification)> done);
};

} // namespace tivra::ui::lock

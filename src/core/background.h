#pragma once

#include "core/mainqueue.h"

#include <QThreadPool>

#include <utility>

namespace tivra::core {

/// Runs `work` on a thread of the shared pool and hands what it returns to `done` on the main
/// thread. Separate calls may finish in any order.
template <typename Work, typename Done> void performInBackground(Work work, Done done) {
    QThreadPool::globalInstance()->start([work = std::move(work), done = std::move(done)]() mutable {
        auto outcome = work();
        performOnMain(
            [done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    });
}

} // namespace tivra::core

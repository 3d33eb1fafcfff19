#pragma once

#include <QList>

#include <functional>
#include <memory>

namespace tivra::sync {

/// Runs pure, slow work (sealing, opening) on worker threads and hands each result on to the main
/// thread strictly in the order the work was queued: a slow first job never lets a later one
/// overtake it. Each job's main-thread step gets a `done` callback and the next step starts only
/// after it was called, so a step may wait for an asynchronous completion (a repository call).
/// Use from the main thread.
class OrderedPipeline final {
public:
    /// The main-thread part of a job; must call `done` exactly once, now or later.
    using Step = std::function<void(std::function<void()> done)>;
    /// The worker part of a job: computes on any thread and returns the step to run on the main thread.
    using Work = std::function<Step()>;

    OrderedPipeline();
    ~OrderedPipeline();
    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    /// Queues `work` for a worker thread; its step runs on the main thread after every earlier step is done.
    void enqueue(Work work);
    /// Queues a step that needs no worker (a marker between batches of jobs).
    void enqueueStep(Step step);
    /// Jobs queued and not yet done.
    int pending() const;
    /// Drops every job whose step has not run and runs no step from now on, for good. A step that
    /// is running finishes; work on a worker finishes there and its result is dropped.
    void stop();

private:
    struct Job;
    struct State;
    static void pump(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};

} // namespace tivra::sync

/*
 * Runs work on worker threads but its steps on the main thread, one at a time and in queue order.
 * Each enqueue puts a job at the back; a finished worker fills in the job's step, marks it ready
 * and calls pump, which starts the front job if it can. Callbacks hold the shared state weakly, so
 * they do nothing once the pipeline is gone or stopped.
 */
#include "sync/orderedpipeline.h"

#include "core/background.h"
#include "core/mainqueue.h"

namespace tivra::sync {

struct OrderedPipeline::Job {
    bool ready = false;
    Step step;
};

struct OrderedPipeline::State {
    QList<std::shared_ptr<Job>> queue;
    bool stepRunning = false;
    bool stopped = false;
};

OrderedPipeline::OrderedPipeline() : m_state(std::make_shared<State>()) {}

OrderedPipeline::~OrderedPipeline() {
    // Work still on a worker finishes there; its result is dropped.
    m_state->stopped = true;
}

void OrderedPipeline::enqueue(Work work) {
    auto job = std::make_shared<Job>();
    // The place in the queue is taken before the work starts. If job B finishes before job A, pump
    // finds A not ready and returns; when A's result arrives, A runs, and B follows once A has
    // called done.
    m_state->queue.append(job);
    std::weak_ptr<State> weakState = m_state;
    core::performInBackground(std::move(work), [job, weakState](Step step) {
        const std::shared_ptr<State> state = weakState.lock();
        if (!state || state->stopped)
            return;
        job->step = std::move(step);
        job->ready = true;
        pump(state);
    });
}

void OrderedPipeline::enqueueStep(Step step) {
    auto job = std::make_shared<Job>();
    job->step = std::move(step);
    job->ready = true;
    m_state->queue.append(job);
    // Run it in a later turn, like a job's result, never inside the caller.
    std::weak_ptr<State> weakState = m_state;
    core::performOnMain([weakState] {
        if (const std::shared_ptr<State> state = weakState.lock(); state && !state->stopped)
            pump(state);
    });
}

void OrderedPipeline::stop() {
    m_state->stopped = true;
    m_state->queue.clear();
}

int OrderedPipeline::pending() const {
    return int(m_state->queue.size());
}

void OrderedPipeline::pump(const std::shared_ptr<State>& state) {
    // A step that calls done before returning clears stepRunning, and this loop then goes on with
    // the next ready job.
    while (!state->stepRunning && !state->stopped && !state->queue.isEmpty() && state->queue.first()->ready) {
        const std::shared_ptr<Job> job = state->queue.first();
        state->stepRunning = true;
        auto called = std::make_shared<bool>(false);
        std::weak_ptr<State> weakState = state;
        auto done = [weakState, job, called] {
            // A second call must not clear stepRunning while a later step is running.
            if (*called)
                return;
            *called = true;
            const std::shared_ptr<State> current = weakState.lock();
            if (!current || current->stopped)
                return;
            if (!current->queue.isEmpty() && current->queue.first() == job)
                current->queue.removeFirst();
            current->stepRunning = false;
            // The next step starts in a later turn, so a step that calls `done` at once does not nest.
            core::performOnMain([weakState] {
                if (const std::shared_ptr<State> next = weakState.lock(); next && !next->stopped)
                    pump(next);
            });
        };
        // A job with an empty step must still leave the queue, or those behind it would wait
        // forever.
        if (job->step)
            job->step(done);
        else
            done();
    }
}

} // namespace tivra::sync

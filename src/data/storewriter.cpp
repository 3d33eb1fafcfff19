/*
 * Runs queued store jobs on one background thread and reports each outcome through the main queue.
 * `enqueue` adds to a deque under the mutex and wakes `run`, which takes a batch, releases the
 * lock, and lets `runGroup` execute it as one group on the writer's own context. The completions
 * are posted before the batch stops counting as work, which is what `waitUntilIdle` relies on.
 */
#include "data/storewriter.h"

#include "core/mainqueue.h"
#include "data/storecontext.h"

namespace tivra::data {

std::unique_ptr<StoreWriter> StoreWriter::open(const QString& path, const StoreSchema* schema,
                                               const QStringList& entities, core::Error* error) {
    auto context = StoreContext::open(path, schema, entities, error);
    if (!context)
        return nullptr;
    return std::unique_ptr<StoreWriter>(new StoreWriter(std::move(context)));
}

StoreWriter::StoreWriter(std::unique_ptr<StoreContext> context)
    : m_context(std::move(context)), m_thread([this] { run(); }) {}

StoreWriter::~StoreWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // `run` returns only once the queue is empty, so the join also waits for jobs still queued.
    // The context is destroyed after that.
    m_thread.join();
}

void StoreWriter::enqueue(Job job, Done done) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.emplace_back(std::move(job), std::move(done));
    }
    m_wake.notify_one();
}

void StoreWriter::waitUntilIdle() {
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough: a batch already taken out of it may still be running.
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_working; });
}

void StoreWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping, and everything queued is done
        // Whatever was queued meanwhile is saved together: one transaction, one sync to disk.
        std::vector<std::pair<Job, Done>> group;
        // With 300 jobs waiting, the first pass takes 256 and the next 44; idle is not signalled
        // in between because the queue is not empty.
        while (!m_jobs.empty() && group.size() < largestGroup) {
            group.push_back(std::move(m_jobs.front()));
            m_jobs.pop_front();
        }
        // Set under the same lock that emptied the queue, so no waiter can see the writer as idle
        // while it holds a batch.
        m_working = true;
        lock.unlock();

        const std::vector<Outcome> outcomes = runGroup(group);
        // Handed over before the writer counts as idle, so whoever waited for it queues its own
        // outcome after these.
        for (size_t i = 0; i < group.size(); ++i) {
            core::performOnMain([done = std::move(group[i].second), outcome = outcomes[i]] {
                done(outcome.ok ? core::Result<void>::success() : core::Result<void>::failure(outcome.error));
            });
        }

        lock.lock();
        m_working = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

std::vector<StoreWriter::Outcome> StoreWriter::runGroup(std::vector<std::pair<Job, Done>>& group) {
    std::vector<Outcome> outcomes(group.size());
    size_t groupStart = 0;
    const auto failSince = [&](size_t first, size_t end, const core::Error& error) {
        for (size_t j = first; j < end; ++j) {
            // A job that already failed keeps its own error.
            if (outcomes[j].ok)
                outcomes[j] = Outcome{false, error};
        }
    };
    m_context->beginGroup();
    for (size_t i = 0; i < group.size(); ++i) {
        Outcome& outcome = outcomes[i];
        outcome.ok = m_context->startJob(&outcome.error) && group[i].first(*m_context, &outcome.error);
        if (!m_context->finishJob(outcome.ok)) {
            // The failure took the earlier jobs' changes with it: they failed too.
            failSince(groupStart, i, outcome.error);
            // If job 2 of 0 to 3 fails and `finishJob` returns false, jobs 0 and 1 get its error
            // and the range restarts at 3, so a later failure of `endGroup` reaches only job 3.
            groupStart = i + 1;
        }
    }
    core::Error error;
    if (!m_context->endGroup(&error))
        failSince(groupStart, group.size(), error);
    return outcomes;
}

} // namespace tivra::data

#include "data/storewriter.h"

#include "core/mainqueue.h"
#include "data/storecontext.h"

#include <pthread.h>
#include <sched.h>

namespace tivra::data {

std::unique_ptr<StoreWriter> StoreWriter::open(const QString& path, const QString& schema,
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
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_working; });
}

void StoreWriter::run() {
    // A batch thread is never woken ahead of the thread that queued its job: the main thread
    // goes on with its event while the write starts.
    sched_param parameters{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping, and everything queued is done
        auto [job, done] = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_working = true;
        lock.unlock();

        core::Error error;
        const bool ok = job(*m_context, &error) && m_context->save(&error);
        if (!ok)
            m_context->rollback();
        // Handed over before the writer counts as idle, so whoever waited for it queues its own
        // outcome after this one.
        core::performOnMain([done = std::move(done), ok, error] {
            done(ok ? core::Result<void>::success() : core::Result<void>::failure(error));
        });

        lock.lock();
        m_working = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

} // namespace tivra::data

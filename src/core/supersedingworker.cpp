/*
 * Numbers jobs from one atomic counter and runs a posted job only while no newer ticket has been
 * handed out.
 */
#include "core/supersedingworker.h"

namespace tivra::core {

SupersedingWorker::~SupersedingWorker() {
    stop();
}

quint64 SupersedingWorker::start(Job job) {
    const quint64 ticket = m_latest.fetch_add(1, std::memory_order_relaxed) + 1;
    m_worker.post([this, ticket, job = std::move(job)] {
        if (!superseded(ticket))
            job(ticket);
    });
    return ticket;
}

void SupersedingWorker::startBehind(Job job) {
    const quint64 ticket = m_latest.load(std::memory_order_relaxed);
    m_worker.post([this, ticket, job = std::move(job)] {
        if (!superseded(ticket))
            job(ticket);
    });
}

void SupersedingWorker::stop() {
    // Raising the counter without posting a job outdates every ticket so far, so it must come
    // before the worker is stopped.
    m_latest.fetch_add(1, std::memory_order_relaxed);
    m_worker.stop();
}

} // namespace tivra::core

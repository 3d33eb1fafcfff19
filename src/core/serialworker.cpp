/*
 * Passes blocks through a queue guarded by `m_mutex` to one thread, which sleeps on `m_wake` until
 * there is work or `stop` is called.
 */
#include "core/serialworker.h"

namespace tivra::core {

SerialWorker::SerialWorker(Pending atStop) : m_atStop(atStop), m_thread([this] { run(); }) {}

SerialWorker::~SerialWorker() {
    stop();
}

void SerialWorker::post(std::function<void()> block) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping && m_atStop == Pending::Drop)
            return;
        m_blocks.push_back(std::move(block));
    }
    m_wake.notify_one();
}

void SerialWorker::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_atStop == Pending::Drop)
            m_blocks.clear();
    }
    m_wake.notify_all();
    // A second `stop` finds the thread already joined and skips this.
    if (m_thread.joinable())
        m_thread.join();
}

void SerialWorker::run() {
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_blocks.empty(); });
            // With `Pending::Run`, stopping ends the loop only once the queue is empty.
            if (m_blocks.empty() || (m_stopping && m_atStop == Pending::Drop))
                return;
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        // Runs without the mutex, so a block can itself call `post`.
        block();
    }
}

} // namespace tivra::core

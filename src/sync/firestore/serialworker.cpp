/*
 * Runs posted blocks one at a time on a single thread, with a mutex guarding the queue and the
 * stop flag. On destruction the queue is drained before the thread is joined, so the destructor
 * must not run on the worker itself.
 */
#include "sync/firestore/serialworker.h"

namespace tivra::sync::firestore {

// The thread member is declared last, so the mutex, queue and flag exist before run() uses them.
SerialWorker::SerialWorker() : m_thread([this] { run(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SerialWorker::post(std::function<void()> block) {
    {
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(std::move(block));
    }
    m_wake.notify_one();
}

void SerialWorker::run() {
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_blocks.empty(); });
            // Stopping ends the loop only once the queue is empty.
            if (m_blocks.empty())
                return;
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        // Runs without the lock, so a block may itself call post().
        block();
    }
}

} // namespace tivra::sync::firestore

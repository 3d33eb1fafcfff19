#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tivra::sync::firestore {

/// One worker thread that runs blocks one after another, in the order they were posted.
class SerialWorker final {
public:
    SerialWorker();
    /// Runs the blocks already posted, then stops the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    /// Queues a block; safe from any thread.
    void post(std::function<void()> block);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_blocks;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tivra::sync::firestore

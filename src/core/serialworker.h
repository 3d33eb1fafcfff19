#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tivra::core {

/// One worker thread that runs blocks one after another, in the order they were posted.
class SerialWorker final {
public:
    /// What stopping does with the blocks posted but not started yet.
    enum class Pending { Run, Drop };

    explicit SerialWorker(Pending atStop = Pending::Run);
    /// Stops the thread (see `stop`).
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    /// Queues a block; safe from any thread.
    void post(std::function<void()> block);
    /// Lets the block that is running finish, runs or drops the ones posted before (as chosen when
    /// made), and ends the thread. Later calls do nothing; not callable from the worker itself.
    void stop();

private:
    void run();

    const Pending m_atStop;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_blocks;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tivra::core

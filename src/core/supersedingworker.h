#pragma once

#include "core/serialworker.h"

#include <QtGlobal>

#include <atomic>
#include <functional>

namespace tivra::core {

/// Runs jobs on a worker thread of its own, one at a time in the order they were started, where
/// only the newest job counts: a job that a newer one supersedes before it starts never runs, and
/// one already running can ask `superseded` to stop early. The jobs hand their results to the main
/// thread themselves, after a last look at `superseded`, so that a result never arrives after a
/// newer one's.
class SupersedingWorker final {
public:
    /// A job; `ticket` is what it asks `superseded` about.
    using Job = std::function<void(quint64 ticket)>;

    SupersedingWorker() = default;
    /// Stops the worker (see `stop`).
    ~SupersedingWorker();
    SupersedingWorker(const SupersedingWorker&) = delete;
    SupersedingWorker& operator=(const SupersedingWorker&) = delete;

    /// Starts a job and returns its ticket (1 for the first, then increasing); callable from any thread.
    quint64 start(Job job);
    /// Starts a job that supersedes nothing: it runs after the jobs started before it, with the
    /// newest ticket, and gives way to any job started after it; callable from any thread.
    void startBehind(Job job);
    /// True once a newer job has started (or the worker is stopping); callable from any thread.
    bool superseded(quint64 ticket) const { return ticket < m_latest.load(std::memory_order_relaxed); }
    /// Drops the jobs not started yet, lets the running one see itself superseded, and ends the
    /// thread once that one has finished. Not callable from a job.
    void stop();

private:
    std::atomic<quint64> m_latest{0};
    SerialWorker m_worker{SerialWorker::Pending::Drop};
};

} // namespace tivra::core

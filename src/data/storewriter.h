#pragma once

#include "core/result.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tivra::data {

class StoreContext;
class StoreSchema;

/// A second connection to a store with a thread of its own, for writes too slow for the main
/// thread (a large note's content, many notes arriving at once): the jobs run in the order they
/// were queued, and their outcomes are handed to the main thread in that order once durable.
/// Jobs queued while the writer was busy are saved together in one transaction (one sync to
/// disk); a failed job undoes only its own changes. The store's main context waits for the jobs queued before
/// it reads or writes (see `StoreContext::writeInBackground`), so every change lands in the order it was
/// asked for.
class StoreWriter final {
public:
    /// Adds changes to the writer's pending transaction; false with `error` on failure.
    using Job = std::function<bool(StoreContext& context, core::Error* error)>;
    /// Runs on the main thread with the job's outcome.
    using Done = core::Completion<void>;

    /// Opens the writer's connection to the store file at `path` (already made by the main context)
    /// and starts its thread; null with `error` filled when the store cannot be opened.
    static std::unique_ptr<StoreWriter> open(const QString& path, const StoreSchema* schema,
                                             const QStringList& entities, core::Error* error);
    /// Runs the jobs still queued, then stops the thread.
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    /// Queues `job`; `done` runs on the main thread after it was saved or rolled back.
    void enqueue(Job job, Done done);
    /// Blocks until every job queued so far is saved (or failed) and its `done` is queued on the
    /// main thread.
    void waitUntilIdle();

private:
    struct Outcome {
        bool ok = true;
        core::Error error;
    };
    /// The most jobs saved together.
    static constexpr size_t largestGroup = 256;

    explicit StoreWriter(std::unique_ptr<StoreContext> context);
    void run();
    std::vector<Outcome> runGroup(std::vector<std::pair<Job, Done>>& group);

    std::unique_ptr<StoreContext> m_context;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::pair<Job, Done>> m_jobs;
    bool m_working = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tivra::data

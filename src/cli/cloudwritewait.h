#pragma once

#include "data/result.h"

#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace tivra::cli {

/// Waits for the store writes of one command. A write that goes to the cloud completes once the
/// server has acknowledged it. When the server has not answered within `acknowledgementWait`
/// (counted from the command's first write) and the write is already in the database client's
/// pending writes file, the command stops waiting: whichever later run of the program reaches the
/// server sends it. A client that cannot keep writes on disk is waited for until it answers.
class CloudWriteWait final {
public:
    /// How long a command waits for the server to acknowledge its writes.
    static constexpr std::chrono::milliseconds acknowledgementWait{3000};

    /// What became of one write: its result, or none when it was left queued for later.
    using Outcome = std::optional<data::Result<bool>>;

    /// Runs `start` inside a main-queue block (the store context's perform) and waits for the
    /// completion it is handed, or until the write is durably queued once the wait has passed.
    Outcome await(const std::function<void(data::Completion<bool>)>& start);

private:
    std::optional<QDeadlineTimer> m_deadline;
};

} // namespace tivra::cli

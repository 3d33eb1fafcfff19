#pragma once

#include "core/result.h"

#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace tivra::cli {

/// Waits for the store writes of one command. A write completes once it is stored here (its
/// change recorded as pending in the same save); with cloud sync on, the command then waits until
/// the cloud has acknowledged every pending change. When the cloud has not done so within
/// `acknowledgementWait` (counted from the command's first write), the command stops waiting:
/// whichever later run of the program reaches the server sends the changes.
class CloudWriteWait final {
public:
    /// How long a command waits for the cloud to acknowledge its writes.
    static constexpr std::chrono::milliseconds acknowledgementWait{3000};
    /// The environment variable that shortens (or lengthens) that wait for the tests, in
    /// milliseconds; honoured only while the traffic goes to the emulator.
    static constexpr const char* testAcknowledgementWaitVariable = "TIVRA_NOTE_TEST_ACKNOWLEDGEMENT_WAIT_MS";

    /// The wait this command uses: `acknowledgementWait`, or the test's against the emulator.
    static std::chrono::milliseconds acknowledgementWaitHere();

    /// What became of one write: its result (a refusal by the cloud included), or none when it is
    /// stored here and left for a later run to send.
    using Outcome = std::optional<core::Result<bool>>;

    /// Runs `start` inside a main-queue block (the store context's perform), waits for the
    /// completion it is handed, then for the cloud as described above.
    Outcome await(const std::function<void(core::Completion<bool>)>& start);

private:
    std::optional<QDeadlineTimer> m_deadline;
};

} // namespace tivra::cli

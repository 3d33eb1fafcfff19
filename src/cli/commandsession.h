#pragma once

#include "cli/clicommand.h"
#include "cli/cloudwritewait.h"
#include "core/mainqueue.h"
#include "core/orderedjson.h"
#include "core/result.h"

#include <QEventLoop>

#include <functional>
#include <optional>

namespace tivra::cli {

/// What every tivra-note-cli command does around its own work: opening the local store as the
/// command needs it, waiting for a repository or account call to complete, making the command's
/// writes (which share one wait for the cloud, see CloudWriteWait), and printing records and
/// errors. Records print as one JSON object per line on standard output; an error prints as
/// "tivra-note-cli: MESSAGE" on standard error and makes the exit status 1.
class CommandSession final {
public:
    /// Opens the local store as `store` says (read-only for a command that only reads; nothing for
    /// one that does not use it). False after saying why on standard error.
    static bool openStore(CliCommand::Store store);

    /// Runs `start` inside a main-queue block (the store context's perform) and runs the event
    /// loop until the completion it is handed has been called.
    template <typename T>
    static core::Result<T> await(const std::function<void(core::Completion<T>)>& start) {
        std::optional<core::Result<T>> outcome;
        QEventLoop loop;
        core::performOnMain([&] {
            start([&](const core::Result<T>& result) {
                outcome = result;
                loop.quit();
            });
        });
        while (!outcome)
            loop.exec();
        return *outcome;
    }

    /// Makes one write of this command and returns its exit status. A write the cloud has not
    /// acknowledged in time but keeps queued on disk counts as done: it is stored here and sent to
    /// the cloud later (said once a command). `what` names the command in its messages.
    int write(const std::function<void(core::Completion<bool>)>& start, const QString& what);
    /// The same, then prints `record` when the write is done.
    int write(const std::function<void(core::Completion<bool>)>& start, const QString& what,
              const core::OrderedFields& record);

    /// The exit status of a finished write; a success carrying false (the cloud found no document)
    /// is reported too.
    static int finished(const core::Result<bool>& result, const QString& what);

    /// Prints one record.
    static void print(const core::OrderedFields& fields);
    /// Prints `message` as an error; returns the exit status 1.
    static int fail(const QString& message);
    /// Prints what went wrong; returns the exit status 1.
    static int fail(const core::Error& error) { return fail(error.localizedDescription()); }
    /// Prints the usage line `usage` as an error; returns the exit status 1.
    static int usageError(const QString& usage);

private:
    CloudWriteWait m_wait;
    bool m_toldQueued = false;
};

} // namespace tivra::cli

#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tivra::cli {

/// One sub-command of tivra-note-cli: its name, a usage line, and what it runs. `run` gets the
/// arguments after the name and returns the exit status.
struct CliCommand {
    /// What a command does with the local store, which is opened for it before it runs.
    enum class Store {
        Unused,
        /// Only reads: the store is opened read-only and nothing is written in the profile.
        Reads,
        Writes,
    };

    QString name;
    QString usage;
    std::function<int(const QStringList& arguments)> run;
    Store store = Store::Unused;
};

} // namespace tivra::cli

#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tivra::cli {

/// One sub-command of tivra-note-cli: its name, a usage line, and what it runs. `run` gets the
/// arguments after the name and returns the exit status.
struct CliCommand {
    QString name;
    QString usage;
    std::function<int(const QStringList& arguments)> run;
};

} // namespace tivra::cli

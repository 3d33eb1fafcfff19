#include "cli/clicommand.h"
#include "cli/sealcommands.h"
#include "cli/storecommands.h"
#include "core/log.h"
#include "core/profile.h"

#include <QCoreApplication>

#include <cstdio>

using tivra::cli::CliCommand;

namespace {

QList<CliCommand> allCommands() {
    QList<CliCommand> commands;
    commands << tivra::cli::sealCommands();
    commands << tivra::cli::storeCommands();
    return commands;
}

int usage(const QList<CliCommand>& commands) {
    std::fprintf(stderr, "usage: tivra-note-cli COMMAND [ARGUMENTS]\n");
    for (const CliCommand& command : commands)
        std::fprintf(stderr, "  tivra-note-cli %s\n", qPrintable(command.usage));
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    tivra::core::Profile::applyApplicationIdentity();
    tivra::core::Log::setEchoToStandardError(false);

    const QList<CliCommand> commands = allCommands();
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usage(commands);
    const QString name = arguments.takeFirst();
    for (const CliCommand& command : commands) {
        if (command.name == name)
            return command.run(arguments);
    }
    std::fprintf(stderr, "tivra-note-cli: unknown command \"%s\"\n", qPrintable(name));
    return usage(commands);
}

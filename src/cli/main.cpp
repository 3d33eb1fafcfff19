#include "cli/accountcommands.h"
#include "cli/clicommand.h"
#include "cli/commandsession.h"
#include "cli/sealcommands.h"
#include "cli/storecommands.h"
#include "cli/synccommands.h"
#include "core/coredumps.h"
#include "core/log.h"
#include "core/profile.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <cstdio>
#include <openssl/crypto.h>

using tivra::cli::CliCommand;

namespace {

QList<CliCommand> allCommands() {
    QList<CliCommand> commands;
    commands << tivra::cli::sealCommands();
    commands << tivra::cli::withCloudStores(tivra::cli::storeCommands());
    commands << tivra::cli::syncCommands();
    commands << tivra::cli::accountCommands();
    return commands;
}

void printUsage(std::FILE* to, const QList<CliCommand>& commands) {
    std::fprintf(to, "usage: tivra-note-cli COMMAND [ARGUMENTS]\n"
                     "       tivra-note-cli -h | --help | --version\n"
                     "A \"--\" ends the options: what follows is taken as it is.\n");
    for (const CliCommand& command : commands)
        std::fprintf(to, "  tivra-note-cli %s\n", qPrintable(command.usage));
}

/// The position (1-based) of the first argument that is not UTF-8 text, or 0.
int firstNonUtf8Argument(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString ignored = decoder(QByteArrayView(argv[i]));
        if (decoder.hasError())
            return i;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // A crashing process leaves no core file: its memory holds note text and the account's tokens.
    tivra::core::CoreDumps::turnOff();
    // OpenSSL frees its state at exit unless told not to, while workers and gRPC's threads may still
    // be using it; a worker's random generator, freed when its thread ends, would outlive the key
    // that finds it. The system takes everything back at exit anyway.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    // Checked on the bytes given: the decoded arguments below would hold replacement characters.
    if (const int bad = firstNonUtf8Argument(argc, argv)) {
        std::fprintf(stderr, "tivra-note-cli: argument %d is not UTF-8 text\n", bad);
        return 1;
    }
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TIVRA_NOTE_VERSION));
    tivra::core::Profile::applyApplicationIdentity();
    tivra::core::Log::setEchoToStandardError(false);

    const QList<CliCommand> commands = allCommands();
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        printUsage(stderr, commands);
        return 1;
    }
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
        printUsage(stdout, commands);
        return 0;
    }
    if (name == QLatin1String("--version")) {
        std::printf("tivra-note-cli %s\n", TIVRA_NOTE_VERSION);
        return 0;
    }
    for (const CliCommand& command : commands) {
        if (command.name == name)
            return tivra::cli::CommandSession::openStore(command.store) ? command.run(arguments) : 1;
    }
    std::fprintf(stderr, "tivra-note-cli: unknown command \"%s\"\n", qPrintable(name));
    printUsage(stderr, commands);
    return 1;
}

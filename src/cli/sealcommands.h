#pragma once

#include "cli/clicommand.h"

#include <QList>

namespace tivra::cli {

/// `seal` and `open`: seal the text on standard input, or open a sealed text from standard input,
/// with the password taken from the environment variable TIVRA_NOTE_PASSWORD (never from the
/// command line, where other users of the machine could read it).
QList<CliCommand> sealCommands();

} // namespace tivra::cli

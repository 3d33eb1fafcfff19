#pragma once

#include "cli/clicommand.h"

#include <QList>

namespace tivra::cli {

/// The cloud account and the sync switch: `account sign-up EMAIL`, `account sign-in EMAIL` (the
/// password comes from the environment variable TIVRA_NOTE_PASSWORD, never from the command
/// line), `account status` (one JSON object with "email" and "uid"; exit status 1 when signed
/// out), `account sign-out`, and `cloud on|off` (the `cloudSyncActive` setting). Errors go to
/// standard error with exit status 1.
QList<CliCommand> accountCommands();

} // namespace tivra::cli

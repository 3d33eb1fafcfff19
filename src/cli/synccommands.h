#pragma once

#include "cli/clicommand.h"

#include <QList>

namespace tivra::cli {

/// `sync [--seconds N]`: runs both cloud listeners and applies what they deliver to the local store.
QList<CliCommand> syncCommands();

/// The given commands, each first configuring the cloud client and registering the cloud stores
/// with the repositories, so that their writes reach the cloud while cloud sync is on.
QList<CliCommand> withCloudStores(QList<CliCommand> commands);

} // namespace tivra::cli

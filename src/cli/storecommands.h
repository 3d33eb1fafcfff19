#pragma once

#include "cli/clicommand.h"

#include <QList>

namespace tivra::cli {

/// The commands that read and change the local store through the repositories: folders, notes,
/// search, add-folder, rename-folder, delete-folder, add-note, set-content, delete-note, export,
/// and Recently Deleted's trash, restore and purge.
/// Records print as one JSON object per line with their encoded keys; errors go to standard
/// error with exit status 1. Writes pass `sync` true, as a user's change does (recorded as pending
/// for the cloud), and wait for their completion; with cloud sync on, they then wait a few seconds
/// for the cloud to acknowledge the pending changes (see CloudWriteWait).
QList<CliCommand> storeCommands();

} // namespace tivra::cli

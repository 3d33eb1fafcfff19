#pragma once

#include "core/result.h"

#include <QDateTime>
#include <QString>

namespace tivra::core {

/// Keeps a damaged SQLite file aside instead of deleting it: the file and its "-wal"/"-shm"
/// companions are renamed in place to "NAME.damaged-YYYYMMDD-HHMMSS" (the companions keep
/// their suffix after the new name, so SQLite finds them when the kept file is opened). An
/// existing file is never replaced: a second damage in the same second gets "-2", "-3", ….
class DamagedFile final {
public:
    /// Renames `path` and its companions. Returns the new path of the main file, or a failure when
    /// it could not be moved (the file then stays where it was).
    static Result<QString> keepAside(const QString& path,
                                     const QDateTime& when = QDateTime::currentDateTime());
};

} // namespace tivra::core

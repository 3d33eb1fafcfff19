#pragma once

#include "core/result.h"

#include <QString>

struct sqlite3;

namespace tivra::sync::firestore {

/// Opens one of the client's own SQLite files (pending writes, document cache).
class ClientFile final {
public:
    /// Opens `path` (created readable by its owner only when missing), sets a busy timeout and
    /// runs `schema`. A file that is damaged or not a database is renamed aside (see
    /// core::DamagedFile), the fact logged under `component`, and the file created anew. Returns
    /// the connection, or a failure of `component`.
    static core::Result<sqlite3*> open(const QString& path, const char* schema, const QString& component);
};

} // namespace tivra::sync::firestore

#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>

namespace tivra::cli {

/// Reads the command-line tool's input (a content file, standard input) up to a fixed size, so
/// that a huge input is refused before it is held in memory several times over.
class BoundedInput final {
public:
    /// The largest input accepted, in bytes (16 MiB: far above any note, far below the memory a
    /// sealed or stored copy of a larger input would take).
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;

    /// The bytes of the file at `path`, or a failure saying why they cannot be read.
    static core::Result<QByteArray> file(const QString& path);
    /// The bytes of standard input, or a failure saying why they cannot be read.
    static core::Result<QByteArray> standardInput();
};

} // namespace tivra::cli

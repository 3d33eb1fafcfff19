/*
 * Reads a file or standard input in chunks into one byte array and gives up as soon as the size
 * limit is passed. Both entry points only open their source and share the same loop.
 */
#include "cli/boundedinput.h"

#include <QFile>

#include <cstdio>

namespace tivra::cli {

namespace {

core::Result<QByteArray> failure(const QString& description) {
    return core::Result<QByteArray>::failure(
        core::Error::component(QStringLiteral("BoundedInput"), description));
}

core::Result<QByteArray> readAtMost(QFile& input, const QString& what) {
    // One byte more than allowed tells an input at the limit from a longer one.
    QByteArray bytes;
    for (;;) {
        // After 16 full chunks of 1 MiB the next request is for a single byte: none means the
        // input fits, one means it is too long. The request never drops to zero, since a longer
        // input has already returned.
        const QByteArray chunk = input.read(qMin<qint64>(1 << 20, BoundedInput::maxBytes + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > BoundedInput::maxBytes)
            return failure(
                QStringLiteral("%1 is larger than %2 MiB").arg(what).arg(BoundedInput::maxBytes >> 20));
    }
    // An empty chunk means either the end or a read error, so the error state decides.
    if (input.error() != QFileDevice::NoError)
        return failure(QStringLiteral("cannot read %1: %2").arg(what, input.errorString()));
    return core::Result<QByteArray>::success(bytes);
}

} // namespace

core::Result<QByteArray> BoundedInput::file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return readAtMost(file, path);
}

core::Result<QByteArray> BoundedInput::standardInput() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read standard input"));
    return readAtMost(input, QStringLiteral("standard input"));
}

} // namespace tivra::cli

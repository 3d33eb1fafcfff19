#include "cli/boundedinput.h"

#include <QFile>

#include <cstdio>

namespace tivra::cli {

namespace {

std::optional<QByteArray> readAtMost(QFile& input, const QString& what, QString* error) {
    // One byte more than allowed tells an input at the limit from a longer one.
    QByteArray bytes;
    for (;;) {
        const QByteArray chunk = input.read(qMin<qint64>(1 << 20, BoundedInput::maxBytes + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > BoundedInput::maxBytes) {
            *error = QStringLiteral("%1 is larger than %2 MiB").arg(what).arg(BoundedInput::maxBytes >> 20);
            return std::nullopt;
        }
    }
    if (input.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read %1: %2").arg(what, input.errorString());
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<QByteArray> BoundedInput::file(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return readAtMost(file, path, error);
}

std::optional<QByteArray> BoundedInput::standardInput(QString* error) {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read standard input");
        return std::nullopt;
    }
    return readAtMost(input, QStringLiteral("standard input"), error);
}

} // namespace tivra::cli

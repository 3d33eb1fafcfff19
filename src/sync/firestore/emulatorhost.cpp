/*
 * Accepts or refuses an emulator address by its text alone, without resolving names. The refusal
 * message goes back to the caller, and an empty one means the address may be used.
 */
#include "sync/firestore/emulatorhost.h"

#include <QStringList>

namespace tivra::sync::firestore {

namespace {

// Accepts 1 to 65535. The plus sign is refused separately because toInt() would read "+8080" as
// 8080.
bool isPort(const QString& text) {
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port > 0 && port < 65536 && !text.startsWith(u'+');
}

bool isLoopbackIPv4(const QString& host) {
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4 || parts.first() != QLatin1String("127"))
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // The digit test refuses signs that toInt() accepts, as in "127.0.0.+1".
        if (!ok || value < 0 || value > 255 || part.isEmpty() || part.size() > 3 || !part.at(0).isDigit())
            return false;
    }
    return true;
}

} // namespace

bool EmulatorHost::isLoopback(const QString& hostAndPort) {
    // The last colon separates the port, so "[::1]:8080" splits into "[::1]" and "8080".
    const int colon = hostAndPort.lastIndexOf(u':');
    if (colon <= 0 || !isPort(hostAndPort.mid(colon + 1)))
        return false;
    const QString host = hostAndPort.left(colon).toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("[::1]") || isLoopbackIPv4(host);
}

QString EmulatorHost::problem(const char* variable, const QString& hostAndPort) {
    if (isLoopback(hostAndPort) || qgetenv(allowRemoteVariable) == "1")
        return {};
    return QStringLiteral(
               "%1 (%2) is not a loopback address of this machine; the account's tokens are not sent "
               "there in plaintext (set %3=1 to allow it)")
        .arg(QLatin1String(variable), hostAndPort, QLatin1String(allowRemoteVariable));
}

} // namespace tivra::sync::firestore

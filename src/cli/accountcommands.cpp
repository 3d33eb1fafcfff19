#include "cli/accountcommands.h"

#include "core/orderedjson.h"
#include "sync/cloudaccount.h"
#include "sync/cloudsyncswitch.h"

#include <QEventLoop>

#include <cstdio>
#include <optional>

namespace tivra::cli {

namespace {

using sync::CloudAccount;

const QString accountUsage = QStringLiteral("account sign-up EMAIL | sign-in EMAIL | status | sign-out");
const QString cloudUsage = QStringLiteral("cloud on|off");
constexpr const char* passwordVariable = "TIVRA_NOTE_PASSWORD";

int fail(const QString& message) {
    std::fprintf(stderr, "tivra-note-cli: %s\n", qPrintable(message));
    return 1;
}

int usageError(const QString& usage) {
    return fail(QStringLiteral("usage: tivra-note-cli ") + usage);
}

/// Starts an account call and runs the event loop until it completes.
core::Result<bool> await(const std::function<void(core::Completion<bool>)>& start) {
    std::optional<core::Result<bool>> outcome;
    QEventLoop loop;
    start([&](const core::Result<bool>& result) {
        outcome = result;
        loop.quit();
    });
    while (!outcome)
        loop.exec();
    return *outcome;
}

/// Prints {"email": …, "uid": …}; exit status 0 when signed in, 1 otherwise.
int printStatus() {
    const CloudAccount& account = CloudAccount::shared();
    const QByteArray line = core::toOrderedJson({{QStringLiteral("email"), account.email()},
                                                 {QStringLiteral("uid"), account.uid()}}) +
                            '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    return account.isSignedIn() ? 0 : 1;
}

int signUpOrIn(bool create, const QStringList& arguments) {
    if (arguments.size() != 2)
        return usageError(QStringLiteral("account %1 EMAIL").arg(arguments.value(0)));
    const QString password = QString::fromLocal8Bit(qgetenv(passwordVariable));
    if (password.isEmpty())
        return fail(QStringLiteral("set %1 to the account's password").arg(QLatin1String(passwordVariable)));
    CloudAccount& account = CloudAccount::shared();
    const QString email = arguments.at(1);
    const core::Result<bool> result = await([&](core::Completion<bool> done) {
        if (create)
            account.signUp(email, password, std::move(done));
        else
            account.signIn(email, password, std::move(done));
    });
    if (!result.isSuccess())
        return fail(result.error().localizedDescription());
    return printStatus();
}

int runAccount(const QStringList& arguments) {
    // Follows the account: signing out turns cloud sync off.
    sync::CloudSyncSwitch::shared();
    const QString action = arguments.value(0);
    if (action == QStringLiteral("sign-up") || action == QStringLiteral("sign-in"))
        return signUpOrIn(action == QStringLiteral("sign-up"), arguments);
    if (arguments.size() != 1)
        return usageError(accountUsage);
    if (action == QStringLiteral("status"))
        return printStatus();
    if (action == QStringLiteral("sign-out")) {
        const core::Result<bool> result =
            await([](core::Completion<bool> done) { CloudAccount::shared().signOut(std::move(done)); });
        return result.isSuccess() ? 0 : fail(result.error().localizedDescription());
    }
    return usageError(accountUsage);
}

int runCloud(const QStringList& arguments) {
    if (arguments.size() != 1 ||
        (arguments.first() != QStringLiteral("on") && arguments.first() != QStringLiteral("off")))
        return usageError(cloudUsage);
    sync::CloudSyncSwitch& cloudSwitch = sync::CloudSyncSwitch::shared();
    if (arguments.first() == QStringLiteral("off")) {
        cloudSwitch.turnOff();
        return 0;
    }
    const core::Result<void> turned = cloudSwitch.turnOn();
    return turned.isSuccess() ? 0 : fail(turned.error().localizedDescription());
}

} // namespace

QList<CliCommand> accountCommands() {
    return {
        {QStringLiteral("account"), accountUsage, runAccount},
        {QStringLiteral("cloud"), cloudUsage, runCloud},
    };
}

} // namespace tivra::cli

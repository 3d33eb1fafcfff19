/*
 * Runs the account and cloud sub-commands by turning the asynchronous account calls into blocking
 * ones and their results into exit statuses. An action is picked from the first argument, checked
 * for its number of arguments, and then handed to the shared account or the sync switch. Signing
 * up and signing in share one path, which ends by printing the resulting status.
 */
#include "cli/accountcommands.h"

#include "cli/commandsession.h"
#include "sync/cloudaccount.h"
#include "sync/cloudsyncswitch.h"

namespace tivra::cli {

namespace {

using sync::CloudAccount;

const QString accountUsage = QStringLiteral("account sign-up EMAIL | sign-in EMAIL | status | sign-out");
const QString cloudUsage = QStringLiteral("cloud on|off");
constexpr const char* passwordVariable = "TIVRA_NOTE_PASSWORD";

/// Prints {"email": …, "uid": …}; exit status 0 when signed in, 1 otherwise.
int printStatus() {
    const CloudAccount& account = CloudAccount::shared();
    CommandSession::print(
        {{QStringLiteral("email"), account.email()}, {QStringLiteral("uid"), account.uid()}});
    return account.isSignedIn() ? 0 : 1;
}

int signUpOrIn(bool create, const QStringList& arguments) {
    // The list still holds the action itself, so a correct call has two entries: the action and
    // the address.
    if (arguments.size() != 2)
        return CommandSession::usageError(QStringLiteral("account %1 EMAIL").arg(arguments.value(0)));
    // An unset variable and an empty one look the same here, and both are refused before the
    // account is touched.
    const QString password = QString::fromLocal8Bit(qgetenv(passwordVariable));
    if (password.isEmpty())
        return CommandSession::fail(
            QStringLiteral("set %1 to the account's password").arg(QLatin1String(passwordVariable)));
    CloudAccount& account = CloudAccount::shared();
    const QString email = arguments.at(1);
    const core::Result<bool> result = CommandSession::await<bool>([&](core::Completion<bool> done) {
        if (create)
            account.signUp(email, password, std::move(done));
        else
            account.signIn(email, password, std::move(done));
    });
    if (!result.isSuccess())
        return CommandSession::fail(result.error());
    // The exit status comes from the account's state after the call, so success needs both a
    // successful result and a signed-in account.
    return printStatus();
}

int runAccount(const QStringList& arguments) {
    // Follows the account: signing out turns cloud sync off.
    sync::CloudSyncSwitch::shared();
    // With no arguments value() gives an empty string, which matches no action, and the size check
    // below answers with the usage.
    const QString action = arguments.value(0);
    if (action == QStringLiteral("sign-up") || action == QStringLiteral("sign-in"))
        return signUpOrIn(action == QStringLiteral("sign-up"), arguments);
    if (arguments.size() != 1)
        return CommandSession::usageError(accountUsage);
    if (action == QStringLiteral("status"))
        return printStatus();
    if (action == QStringLiteral("sign-out")) {
        const core::Result<bool> result = CommandSession::await<bool>(
            [](core::Completion<bool> done) { CloudAccount::shared().signOut(std::move(done)); });
        return result.isSuccess() ? 0 : CommandSession::fail(result.error());
    }
    return CommandSession::usageError(accountUsage);
}

int runCloud(const QStringList& arguments) {
    // The size is tested first, because first() must not be called on an empty list.
    if (arguments.size() != 1 ||
        (arguments.first() != QStringLiteral("on") && arguments.first() != QStringLiteral("off")))
        return CommandSession::usageError(cloudUsage);
    sync::CloudSyncSwitch& cloudSwitch = sync::CloudSyncSwitch::shared();
    if (arguments.first() == QStringLiteral("off")) {
        cloudSwitch.turnOff();
        return 0;
    }
    // Turning on can fail and then reports its error, whereas turning off has no result to check.
    const core::Result<void> turned = cloudSwitch.turnOn();
    return turned.isSuccess() ? 0 : CommandSession::fail(turned.error());
}

} // namespace

QList<CliCommand> accountCommands() {
    // Neither entry names a store, so both keep the default, Unused.
    return {
        {QStringLiteral("account"), accountUsage, runAccount},
        {QStringLiteral("cloud"), cloudUsage, runCloud},
    };
}

} // namespace tivra::cli

#include "cli/synccommands.h"

#include "cli/commandarguments.h"
#include "cli/commandsession.h"

#include "core/settings.h"
#include "sync/cloudaccount.h"
#include "sync/cloudconfiguration.h"
#include "sync/firestore/client.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <limits>
#include <optional>

namespace tivra::cli {

namespace {

using sync::FolderFSManager;
using sync::NotesFSManager;

const QString syncUsage = QStringLiteral("sync [--seconds N]");

/// The longest run the deadline below can hold: it counts nanoseconds in 64 bits from the
/// system's start, and keeps a century of headroom for that start.
constexpr qint64 maximumSyncSeconds =
    std::numeric_limits<qint64>::max() / 1'000'000'000 - qint64(100) * 366 * 86'400;

/// Runs the listeners and sends the changes not yet sent until `seconds` have passed or, without
/// a limit, until the first delivery of both has been applied, every pending change has been sent
/// and the server has answered every queued write, those left by earlier runs included.
int runSync(const QStringList& arguments) {
    std::optional<qint64> seconds;
    const CommandArguments parsed(arguments, {QStringLiteral("--seconds")});
    if (!parsed.isValid() || !parsed.positional().isEmpty())
        return CommandSession::usageError(syncUsage);
    if (const std::optional<QString> given = parsed.option(QStringLiteral("--seconds"))) {
        seconds = CommandArguments::wholeNumber(*given, maximumSyncSeconds);
        if (!seconds)
            return CommandSession::fail(
                QStringLiteral("--seconds takes a whole number of seconds from 0 to %1, not \"%2\"\n"
                               "usage: tivra-note-cli %3")
                    .arg(maximumSyncSeconds)
                    .arg(*given, syncUsage));
    }

    // The listeners are wanted before the token arrives: they start with it, and the pending
    // changes go once their first deliveries are in.
    FolderFSManager::shared().startListening();
    NotesFSManager::shared().startListening();
    sync::CloudConfiguration::configureDefault();
    const sync::firestore::Client& client = sync::firestore::Client::shared();
    if (!client.isConfigured())
        return CommandSession::fail(QStringLiteral("cloud sync is not configured: ") +
                                    client.configuration().problem);
    if (core::Settings::shared().userID().isEmpty())
        return CommandSession::fail(
            QStringLiteral("no cloud account is signed in (the user identifier is empty)"));
    if (!client.hasIdToken() && !sync::CloudConfiguration::bridgesIdToken()) {
        // The account's ID token, from the keychain's refresh token; without one nothing can be read.
        const core::Result<QString> token =
            CommandSession::await<QString>([](core::Completion<QString> done) {
                sync::CloudAccount::shared().freshIdToken(std::move(done));
            });
        if (!token.isSuccess())
            return CommandSession::fail(QStringLiteral("sync failed: ") +
                                        token.error().localizedDescription());
    }

    sync::CloudConfiguration::registerCloudStores();
    sync::CloudRecordStore& folders = FolderFSManager::shared().cloud();
    sync::CloudRecordStore& notes = NotesFSManager::shared().cloud();

    QEventLoop loop;
    int status = 0;
    bool announced = false;
    bool waiting = false;
    auto finishWhenSettled = [&] {
        if (!folders.firstSnapshotApplied() || !notes.firstSnapshotApplied())
            return;
        if (!announced) {
            // Tells a watching script that this machine now holds what the cloud held at start.
            announced = true;
            std::fputs("{\"state\":\"current\"}\n", stdout);
            std::fflush(stdout);
        }
        if (seconds || waiting || folders.isSending() || notes.isSending())
            return;
        waiting = true;
        client.waitForPendingWrites([stop = QPointer<QEventLoop>(&loop)] {
            if (stop)
                stop->quit();
        });
    };
    // Without a time limit, a listener that fails before its first delivery ends the run.
    auto failEarly = [&](const core::Error& error, bool applied) {
        if (seconds || applied)
            return;
        std::fprintf(stderr, "tivra-note-cli: sync failed: %s\n", qPrintable(error.localizedDescription()));
        status = 1;
        loop.quit();
    };
    for (sync::CloudRecordStore* store : {&folders, &notes}) {
        QObject::connect(store, &sync::CloudRecordStore::snapshotApplied, &loop, finishWhenSettled);
        QObject::connect(store, &sync::CloudRecordStore::sendingSettled, &loop, finishWhenSettled);
        QObject::connect(
            store, &sync::CloudRecordStore::listenerFailed, &loop,
            [&, store](const core::Error& error) { failEarly(error, store->firstSnapshotApplied()); });
    }
    // A timer waits at most about 24 days at once: longer runs wait in steps until the deadline.
    const QDeadlineTimer deadline(std::chrono::seconds(seconds.value_or(0)));
    QTimer stop;
    stop.setSingleShot(true);
    auto waitForDeadline = [&] {
        stop.start(std::chrono::milliseconds(qMin<qint64>(deadline.remainingTime(), 86'400'000)));
    };
    QObject::connect(&stop, &QTimer::timeout, &loop, [&] {
        if (deadline.hasExpired())
            loop.quit();
        else
            waitForDeadline();
    });
    if (seconds)
        waitForDeadline();

    folders.startListening();
    notes.startListening();
    loop.exec();
    return status;
}

} // namespace

QList<CliCommand> syncCommands() {
    return {{QStringLiteral("sync"), syncUsage, runSync, CliCommand::Store::Writes}};
}

QList<CliCommand> withCloudStores(QList<CliCommand> commands) {
    for (CliCommand& command : commands) {
        if (command.store == CliCommand::Store::Reads)
            continue; // reading needs no cloud, and must work on a profile it cannot write to
        command.run = [run = command.run](const QStringList& arguments) {
            sync::CloudConfiguration::configureDefault();
            sync::CloudConfiguration::registerCloudStores();
            return run(arguments);
        };
    }
    return commands;
}

} // namespace tivra::cli

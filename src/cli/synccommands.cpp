#include "cli/synccommands.h"

#include "core/settings.h"
#include "sync/cloudconfiguration.h"
#include "sync/firestore/client.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace tivra::cli {

namespace {

using sync::FolderFSManager;
using sync::NotesFSManager;

int fail(const QString& message) {
    std::fprintf(stderr, "tivra-note-cli: %s\n", qPrintable(message));
    return 1;
}

const QString syncUsage = QStringLiteral("sync [--seconds N]");

/// Runs the listeners until `seconds` have passed or, without a limit, until the first delivery of
/// both has been applied and the server has answered every queued write, those left by earlier
/// runs included.
int runSync(const QStringList& arguments) {
    std::optional<int> seconds;
    if (!arguments.isEmpty()) {
        bool ok = false;
        const int value = arguments.size() == 2 && arguments.first() == QStringLiteral("--seconds")
                              ? arguments.at(1).toInt(&ok)
                              : 0;
        if (!ok || value < 0)
            return fail(QStringLiteral("usage: tivra-note-cli ") + syncUsage);
        seconds = value;
    }

    sync::CloudConfiguration::configureDefault();
    const sync::firestore::Client& client = sync::firestore::Client::shared();
    if (!client.isConfigured())
        return fail(QStringLiteral("cloud sync is not configured: ") + client.configuration().problem);
    if (core::Settings::shared().userID().isEmpty())
        return fail(QStringLiteral("no cloud account is signed in (the user identifier is empty)"));

    sync::CloudConfiguration::registerCloudStores();
    FolderFSManager& folders = FolderFSManager::shared();
    NotesFSManager& notes = NotesFSManager::shared();

    QEventLoop loop;
    int status = 0;
    bool announced = false;
    auto finishWhenSettled = [&] {
        if (announced || !folders.firstSnapshotApplied() || !notes.firstSnapshotApplied())
            return;
        // Tells a watching script that this machine now holds what the cloud held at start.
        announced = true;
        std::fputs("{\"state\":\"current\"}\n", stdout);
        std::fflush(stdout);
        if (!seconds)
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
    QObject::connect(&folders, &FolderFSManager::snapshotApplied, &loop, finishWhenSettled);
    QObject::connect(&notes, &NotesFSManager::snapshotApplied, &loop, finishWhenSettled);
    QObject::connect(&folders, &FolderFSManager::listenerFailed, &loop,
                     [&](const core::Error& error) { failEarly(error, folders.firstSnapshotApplied()); });
    QObject::connect(&notes, &NotesFSManager::listenerFailed, &loop,
                     [&](const core::Error& error) { failEarly(error, notes.firstSnapshotApplied()); });
    if (seconds)
        QTimer::singleShot(*seconds * 1000, &loop, &QEventLoop::quit);

    folders.startListening();
    notes.startListening();
    loop.exec();
    return status;
}

} // namespace

QList<CliCommand> syncCommands() {
    return {{QStringLiteral("sync"), syncUsage, runSync}};
}

QList<CliCommand> withCloudStores(QList<CliCommand> commands) {
    for (CliCommand& command : commands) {
        command.run = [run = command.run](const QStringList& arguments) {
            sync::CloudConfiguration::configureDefault();
            sync::CloudConfiguration::registerCloudStores();
            return run(arguments);
        };
    }
    return commands;
}

} // namespace tivra::cli

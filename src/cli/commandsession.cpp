/*
 * Opens the store a command needs and turns the results of its writes into messages and an exit
 * status of 0 or 1. The entry point calls openStore before the command runs; the command's writes
 * then go through write, which waits and hands a completed result to finished. Messages go to
 * standard error, so standard output carries records alone.
 */
#include "cli/commandsession.h"

#include "data/lsmanager.h"

#include <cstdio>

namespace tivra::cli {

bool CommandSession::openStore(CliCommand::Store store) {
    if (store == CliCommand::Store::Unused)
        return true;
    using Opening = data::LSManager::Opening;
    core::Error error;
    // Anything but Reads gets ReportDamage here, so a new Store value would be opened like a
    // writing one unless it is handled first.
    const Opening opening = store == CliCommand::Store::Reads ? Opening::ReadOnly : Opening::ReportDamage;
    if (data::LSManager::open(opening, &error))
        return true;
    if (data::StoreContext::isDamage(error))
        std::fprintf(
            stderr,
            "tivra-note-cli: the notes store %s is damaged (%s); nothing was changed. Tivra Note looks for "
            "damage at every start, and keeps a damaged store aside and starts a new one.\n",
            qPrintable(data::LSManager::storePath()), qPrintable(error.localizedDescription()));
    else
        fail(error);
    return false;
}

int CommandSession::write(const std::function<void(core::Completion<bool>)>& start, const QString& what) {
    // No outcome means the wait ended with the write still queued, so 0 is returned below without
    // knowing the cloud's answer.
    const CloudWriteWait::Outcome outcome = m_wait.await(start);
    if (outcome)
        return finished(*outcome, what);
    if (!m_toldQueued) {
        m_toldQueued = true;
        std::fprintf(stderr,
                     "tivra-note-cli: %s: the cloud has not acknowledged the change yet; it is stored here, "
                     "queued, and will be sent later (for example by tivra-note-cli sync)\n",
                     qPrintable(what));
    }
    return 0;
}

int CommandSession::write(const std::function<void(core::Completion<bool>)>& start, const QString& what,
                          const core::OrderedFields& record) {
    const int status = write(start, what);
    // Status 0 also covers a write that is still queued, so the record is printed then as well.
    if (status == 0)
        print(record);
    return status;
}

int CommandSession::finished(const core::Result<bool>& result, const QString& what) {
    if (!result.isSuccess())
        return fail(QStringLiteral("%1 failed: %2").arg(what, result.error().localizedDescription()));
    if (!result.value())
        return fail(QStringLiteral("%1: the cloud store found no document").arg(what));
    return 0;
}

void CommandSession::print(const core::OrderedFields& fields) {
    const QByteArray line = core::toOrderedJson(fields) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

int CommandSession::fail(const QString& message) {
    std::fprintf(stderr, "tivra-note-cli: %s\n", qPrintable(message));
    return 1;
}

int CommandSession::usageError(const QString& usage) {
    return fail(QStringLiteral("usage: tivra-note-cli ") + usage);
}

} // namespace tivra::cli

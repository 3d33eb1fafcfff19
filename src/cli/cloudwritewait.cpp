/*
 * Blocks a command on its store write and then, with sync on, on the cloud's acknowledgement. A
 * local event loop keeps events running meanwhile; the write's completion, a refusal signal and a
 * short timer each wake it, and the conditions are then tested again.
 */
#include "cli/cloudwritewait.h"

#include "core/mainqueue.h"
#include "data/folderlistcd.h"
#include "data/notelistcd.h"
#include "data/pendingchanges.h"
#include "sync/cloudsyncswitch.h"
#include "sync/firestore/client.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <memory>

namespace tivra::cli {

namespace {

bool nothingWaiting() {
    const data::PendingChanges& pending = data::PendingChanges::shared();
    return pending.waiting(data::FolderListCD::entityName).isEmpty() &&
           pending.waiting(data::NoteListCD::entityName).isEmpty();
}

} // namespace

std::chrono::milliseconds CloudWriteWait::acknowledgementWaitHere() {
    bool ok = false;
    const int milliseconds = qEnvironmentVariableIntValue(testAcknowledgementWaitVariable, &ok);
    const sync::firestore::Configuration& configuration = sync::firestore::Client::shared().configuration();
    // A missing, malformed or negative value falls back to the normal wait; 0 is accepted and
    // expires at once.
    if (!ok || milliseconds < 0 || !configuration.isUsable() || !configuration.usesEmulator())
        return acknowledgementWait;
    return std::chrono::milliseconds(milliseconds);
}

CloudWriteWait::Outcome CloudWriteWait::await(const std::function<void(core::Completion<bool>)>& start) {
    // Set once and kept for later calls on this object: a second write started 2000 ms after the
    // first has 1000 ms of the 3000 left.
    if (!m_deadline)
        m_deadline = QDeadlineTimer(acknowledgementWaitHere(), Qt::PreciseTimer);

    // Shared with the completion and the refusal handler, which may outlive this call.
    struct State {
        Outcome local;
        std::optional<core::Error> refused;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    // Destroyed before the loop on return, which disconnects the refusal handler while the loop it
    // refers to still exists.
    QObject context;
    QObject::connect(
        &data::PendingChanges::shared(), &data::PendingChanges::changeRefused, &context,
        [state, &loop](const QString&, const QString& id) {
            state->refused = core::Error::component(
                QStringLiteral("CloudSync"),
                QStringLiteral("the cloud refused the change of %1 for good; it is kept here only").arg(id));
            loop.quit();
        });
    core::performOnMain([start, state, &loop] {
        start([state, &loop](const core::Result<bool>& result) {
            state->local = result;
            loop.quit();
        });
    });
    // A refusal can also end the loop, so the local result is tested each time; if it is already
    // there, the loop is not entered.
    while (!state->local)
        loop.exec();
    if (!state->local->isSuccess() || !sync::CloudSyncSwitch::shared().isOn())
        return state->local;

    // The stores send once the token is at hand; a short tick notices when they are done.
    const sync::firestore::Client& client = sync::firestore::Client::shared();
    // An empty pending list alone does not settle the wait; the client must hold its token too.
    auto settled = [&] { return state->refused || (client.hasIdToken() && nothingWaiting()); };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(20);
    while (!settled() && !m_deadline->hasExpired())
        loop.exec();
    if (state->refused)
        return core::Result<bool>::failure(*state->refused);
    // Tested once more, since the last change may have been acknowledged just as the deadline
    // passed.
    if (settled())
        return state->local;
    return std::nullopt;
}

} // namespace tivra::cli

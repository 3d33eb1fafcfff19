#include "cli/cloudwritewait.h"

#include "core/mainqueue.h"
#include "sync/firestore/client.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace tivra::cli {

namespace {

/// Shared with the write's completion, which may run after the command stopped waiting.
struct WriteState {
    CloudWriteWait::Outcome result;
    bool queued = false;
    QEventLoop* loop = nullptr;

    void wake() const {
        if (loop)
            loop->quit();
    }
};

} // namespace

CloudWriteWait::Outcome CloudWriteWait::await(const std::function<void(data::Completion<bool>)>& start) {
    if (!m_deadline)
        m_deadline = QDeadlineTimer(acknowledgementWait, Qt::PreciseTimer);
    const sync::firestore::Client& client = sync::firestore::Client::shared();
    const bool durable = client.keepsPendingWritesDurably();

    auto state = std::make_shared<WriteState>();
    QEventLoop loop;
    state->loop = &loop;
    auto settled = [&] { return state->result || (durable && state->queued && m_deadline->hasExpired()); };

    // This command makes one write at a time, so a write queued meanwhile is this one.
    QObject context;
    auto markQueued = [state] {
        state->queued = true;
        state->wake();
    };
    QObject::connect(&sync::FolderFSManager::shared(), &sync::FolderFSManager::writeQueued, &context, markQueued);
    QObject::connect(&sync::NotesFSManager::shared(), &sync::NotesFSManager::writeQueued, &context, markQueued);
    QTimer expiry;
    expiry.setSingleShot(true);
    expiry.setTimerType(Qt::PreciseTimer);
    QObject::connect(&expiry, &QTimer::timeout, &loop, &QEventLoop::quit);

    core::performOnMain([start, state] {
        start([state](const data::Result<bool>& result) {
            state->result = result;
            state->wake();
        });
    });
    bool reportedWaiting = false;
    while (!settled()) {
        // Wakes the loop once the wait has passed (again, should a timer have fired a bit early).
        if (!m_deadline->hasExpired() && !expiry.isActive())
            expiry.start(int(m_deadline->remainingTime()) + 1);
        loop.exec();
        if (!durable && !reportedWaiting && m_deadline->hasExpired() && !state->result) {
            reportedWaiting = true;
            std::fputs("tivra-note-cli: waiting for the cloud to acknowledge the write "
                       "(queued writes cannot be kept on disk)\n", stderr);
        }
    }
    state->loop = nullptr;
    return state->result;
}

} // namespace tivra::cli

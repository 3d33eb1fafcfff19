/*
 * Runs the reset as a chain of callbacks: `start` clears the lock keys, stops the cloud and asks
 * for the sign-out; the account's answer or the time limit leads to `signedOut`, which deletes the
 * cloud files and queues the store reset. The relaunch then waits for both that reset and a
 * minimum delay. Flags let the start, the step after sign-out and the relaunch happen once each.
 */
#include "app/localdatareset.h"

#include "app/account.h"
#include "app/logcategories.h"
#include "app/statevalue.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/lsmanager.h"
#include "sync/cloudconfiguration.h"

#include <QPointer>
#include <QTimer>

namespace tivra::app {

namespace {
const QString component = QStringLiteral("Reset");
} // namespace

LocalDataReset::LocalDataReset(Account& account, StateValue& state, std::function<void()> relaunch,
                               QObject* parent)
    : QObject(parent), m_account(account), m_state(state), m_relaunch(std::move(relaunch)),
      m_signOutLimit(new QTimer(this)) {
    m_signOutLimit->setSingleShot(true);
    m_signOutLimit->setInterval(signOutLimitMs);
    connect(m_signOutLimit, &QTimer::timeout, this, [this] {
        core::Log::line(lcApp(), component, QStringLiteral("The keychain did not answer; the reset goes on"));
        signedOut();
    });
}

void LocalDataReset::start() {
    if (m_started)
        return;
    m_started = true;
    clearLockKeys();
    // Nothing in this process may write the cloud's files once they are deleted.
    sync::CloudConfiguration::stopCloud();
    // Started before the sign-out is asked for, so that an answer given at once finds the timer
    // running and stops it.
    m_signOutLimit->start();
    QPointer<LocalDataReset> self(this);
    // A keychain that cannot remove the entry is logged by the account; the reset goes on.
    m_account.signOut([self](const core::Result<bool>&) {
        if (self)
            self->signedOut();
    });
}

void LocalDataReset::clearLockKeys() {
    core::Settings& settings = core::Settings::shared();
    settings.setValue(core::SettingsKey::isLockOn, false);
    settings.setValue(core::SettingsKey::pinMac, false);
    settings.remove(core::SettingsKey::pinPasswordMac);
    settings.setValue(core::SettingsKey::defaultMac, false);
}

void LocalDataReset::signedOut() {
    // Reached from the account's answer and from the timer: if the limit passes at 10 s and the
    // answer comes at 12 s, the second call ends here.
    if (m_signedOut)
        return;
    m_signedOut = true;
    m_signOutLimit->stop();

    const QStringList left = sync::CloudConfiguration::deleteCloudFiles();
    for (const QString& path : left)
        core::Log::line(lcApp(), component, QStringLiteral("Cannot delete %1").arg(path));

    QPointer<LocalDataReset> self(this);
    core::performOnMain([self] {
        data::LSManager::shared().resetLocalStore([self](const core::Result<void>& result) {
            const bool ok = result.isSuccess();
            core::Log::line(lcApp(), QStringLiteral("Local Store Clear >>> ") +
                                         (ok ? QStringLiteral("true") : QStringLiteral("false")) +
                                         QStringLiteral(" Error >>> ") +
                                         (ok ? QString() : result.error().localizedDescription()));
            // The outcome is logged above even when this object is gone; only the signal and the
            // relaunch need it.
            if (!self)
                return;
            self->m_storeResetDone = true;
            emit self->storeResetFinished(ok);
            self->relaunchWhenDue();
        });
    });

    m_state.setSelectedFolder(data::FolderModel{});
    m_state.setSelectedNotes(data::Note{});
    emit storeResetQueued();

    QTimer::singleShot(relaunchDelayMs, this, [this] {
        m_delayPassed = true;
        relaunchWhenDue();
    });
}

void LocalDataReset::relaunchWhenDue() {
    // The later of the two conditions relaunches: a store reset done after 200 ms waits for the
    // 750 ms, one done after 2 s relaunches then. A failed reset counts as done too.
    if (m_relaunched || !m_storeResetDone || !m_delayPassed)
        return;
    m_relaunched = true;
    if (m_relaunch)
        m_relaunch();
}

} // namespace tivra::app

#pragma once

#include <QObject>

#include <functional>

class QTimer;

namespace tivra::app {

class Account;
class StateValue;

/// Wipes this profile's local data and restarts the program, in this order: clears the lock keys;
/// stops both cloud listeners and closes the cloud client's files; signs the cloud account out
/// (its keychain entry is removed, and waited for); deletes the pending cloud writes, the cache of
/// cloud documents, their journals and the writer leases; queues `resetLocalStore` (which empties
/// the store and removes every setting); clears the selected folder and note; and relaunches once
/// the store reset has finished and `relaunchDelayMs` have passed. The cloud's documents are never
/// touched. Failures are logged and the reset goes on. Main thread only; runs once.
class LocalDataReset final : public QObject {
    Q_OBJECT
public:
    /// How long after the store reset is queued the program relaunches (at the earliest).
    static constexpr int relaunchDelayMs = 750;
    /// How long the keychain may take to remove the account's entry before the reset goes on.
    static constexpr int signOutLimitMs = 10000;

    /// A reset signing `account` out, clearing `state`'s selection and ending with `relaunch`.
    LocalDataReset(Account& account, StateValue& state, std::function<void()> relaunch,
                   QObject* parent = nullptr);

    /// Starts the reset; later calls do nothing.
    void start();
    /// True once `start` was called.
    bool isStarted() const { return m_started; }

signals:
    /// The store reset is queued and the selection cleared: the relaunch follows.
    void storeResetQueued();
    /// The store reset finished; `succeeded` false when it failed (logged).
    void storeResetFinished(bool succeeded);

private:
    void clearLockKeys();
    void signedOut();
    void relaunchWhenDue();

    Account& m_account;
    StateValue& m_state;
    std::function<void()> m_relaunch;
    QTimer* m_signOutLimit;
    bool m_started = false;
    bool m_signedOut = false;
    bool m_storeResetDone = false;
    bool m_delayPassed = false;
    bool m_relaunched = false;
};

} // namespace tivra::app

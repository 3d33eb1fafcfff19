#pragma once

#include "core/result.h"

#include <QObject>
#include <QString>

namespace tivra::sync {
class CloudAccount;
}

namespace tivra::app {

/// The cloud account and the cloud sync switch as the views see them: who is signed in, the
/// account calls, and turning sync on or off (through the program's one switch). Every call
/// completes on the main thread. Main thread.
class Account final : public QObject {
    Q_OBJECT
public:
    /// The program's account.
    static Account& shared();
    /// The views' side of `account` (tests give their own).
    explicit Account(sync::CloudAccount& account, QObject* parent = nullptr);

    /// True when this copy has a cloud project to sign in to and sync with.
    bool isCloudSetUp() const { return cloudSetupProblem().isEmpty(); }
    /// Why it has none, or what is wrong with the one set up; empty when it is set up.
    QString cloudSetupProblem() const;
    /// The file that sets a cloud project up (`cloud.json` in the profile directory).
    QString cloudSetupFile() const;
    /// True when that file exists (set up or not).
    bool hasCloudSetupFile() const;

    bool isSignedIn() const;
    /// The signed-in account's email; empty when signed out.
    QString email() const;
    void signUp(const QString& email, const QString& password, core::Completion<bool> done);
    void signIn(const QString& email, const QString& password, core::Completion<bool> done);
    void signOut(core::Completion<bool> done);

    /// True when cloud sync is on (it never is without an account).
    bool isSyncOn() const;
    /// Turns cloud sync on; without an account it stays off, and the failure says why.
    core::Result<void> turnSyncOn();
    void turnSyncOff();

signals:
    /// The signed-in account changed (signed in, signed out).
    void accountChanged();

private:
    sync::CloudAccount& m_account;
};

} // namespace tivra::app

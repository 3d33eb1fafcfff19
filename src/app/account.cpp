/*
 * Gives the views one object for the cloud account and the sync switch, holding no state of its
 * own. Account questions and calls go to the CloudAccount it was built on, whose change signal it
 * passes on, while sync on and off go to the shared CloudSyncSwitch whichever account was given.
 */
#include "app/account.h"

#include "sync/cloudaccount.h"
#include "sync/cloudsyncswitch.h"

#include <QFileInfo>

namespace tivra::app {

Account& Account::shared() {
    // Allocated once and never deleted, so no destructor runs for it at exit.
    static Account* account = new Account(sync::CloudAccount::shared());
    return *account;
}

Account::Account(sync::CloudAccount& account, QObject* parent) : QObject(parent), m_account(account) {
    connect(&m_account, &sync::CloudAccount::accountChanged, this, &Account::accountChanged);
}

QString Account::cloudSetupProblem() const {
    return m_account.setupProblem();
}

QString Account::cloudSetupFile() const {
    return sync::CloudAccount::setupFile();
}

bool Account::hasCloudSetupFile() const {
    // Looks only for the file's presence; cloudSetupProblem() tells whether its setup works.
    return QFileInfo::exists(cloudSetupFile());
}

bool Account::isSignedIn() const {
    return m_account.isSignedIn();
}

QString Account::email() const {
    return m_account.email();
}

void Account::signUp(const QString& email, const QString& password, core::Completion<bool> done) {
    m_account.signUp(email, password, std::move(done));
}

void Account::signIn(const QString& email, const QString& password, core::Completion<bool> done) {
    m_account.signIn(email, password, std::move(done));
}

void Account::signOut(core::Completion<bool> done) {
    m_account.signOut(std::move(done));
}

bool Account::isSyncOn() const {
    return sync::CloudSyncSwitch::shared().isOn();
}

core::Result<void> Account::turnSyncOn() {
    return sync::CloudSyncSwitch::shared().turnOn();
}

void Account::turnSyncOff() {
    sync::CloudSyncSwitch::shared().turnOff();
}

} // namespace tivra::app

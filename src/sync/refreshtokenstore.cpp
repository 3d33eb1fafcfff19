/*
 * Saves, loads and removes one refresh token through asynchronous keychain jobs. The three methods
 * get their job from newJob, which sets the same service, key and no-plain-text rule, then connect
 * to its finished signal and start it. The outcome goes to the caller's completion, with keychain
 * errors turned into account errors. The key is computed anew for each job, so save, load and
 * remove meet the same entry only while profile, project and account service stay the same.
 */
#include "sync/refreshtokenstore.h"

#include "core/profile.h"
#include "sync/authendpoints.h"
#include "sync/autherrors.h"
#include "sync/firestore/configuration.h"

#include <qt6keychain/keychain.h>

namespace tivra::sync {

namespace {

core::Error keychainError(const QKeychain::Job& job) {
    return accountError(QStringLiteral("The system keychain cannot be used: %1").arg(job.errorString()));
}

/// Prepares a job that deletes itself once it has finished.
template <typename Job> Job* newJob() {
    auto* job = new Job(RefreshTokenStore::service);
    // No code here deletes the job, and the finished handlers must read its result before they
    // return.
    job->setAutoDelete(true);
    // Never fall back to a plain-text file when no keychain is reachable.
    job->setInsecureFallback(false);
    job->setKey(RefreshTokenStore::entryKey());
    return job;
}

} // namespace

const QString RefreshTokenStore::service = QStringLiteral("Tivra Note");

QString RefreshTokenStore::entryKey() {
    // Profiles selected with TIVRA_NOTE_HOME are separate machines as far as the cloud is concerned.
    QString key = QStringLiteral("refreshToken");
    if (core::Profile::isCustom())
        key += QStringLiteral(":") + core::Profile::dataDirectory();
    // With a custom profile in /tmp/a, project p and origin o, the key is "refreshToken:/tmp/a
    // project=p auth=o". Changing this format makes tokens already saved read as absent. arg()
    // applies to the literal alone, so a percent sign in the path is left as it is.
    return key + QStringLiteral(" project=%1 auth=%2")
                     .arg(firestore::Configuration::load().projectId, AuthEndpoints::load().origin());
}

void RefreshTokenStore::save(const QString& token, core::Completion<bool> done) {
    auto* job = newJob<QKeychain::WritePasswordJob>();
    job->setTextData(token);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError)
            done(core::Result<bool>::failure(keychainError(*finished)));
        else
            done(core::Result<bool>::success(true));
    });
    job->start();
}

void RefreshTokenStore::load(core::Completion<QString> done) {
    auto* job = newJob<QKeychain::ReadPasswordJob>();
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* finished) {
        // A missing entry is a success with empty text, which lets callers tell it from a keychain
        // that failed.
        if (finished->error() == QKeychain::EntryNotFound)
            done(core::Result<QString>::success(QString()));
        else if (finished->error() != QKeychain::NoError)
            done(core::Result<QString>::failure(keychainError(*finished)));
        else
            done(core::Result<QString>::success(
                static_cast<QKeychain::ReadPasswordJob*>(finished)->textData()));
    });
    job->start();
}

void RefreshTokenStore::remove(core::Completion<bool> done) {
    auto* job = newJob<QKeychain::DeletePasswordJob>();
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
            done(core::Result<bool>::failure(keychainError(*finished)));
        else
            done(core::Result<bool>::success(true));
    });
    job->start();
}

} // namespace tivra::sync

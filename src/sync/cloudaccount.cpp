/*
 * Keeps one signed-in account across three places: the settings (uid and email), the keychain
 * (refresh token) and memory (ID token and its expiry). Signing in goes from the client through
 * the keychain to the settings, and accountChanged is emitted only once all are in step. Requests
 * for an ID token are answered from memory while it lasts; otherwise they queue behind a single
 * renewal, whose outcome goes to every waiter. The keeper builds on that path with a single-shot
 * timer that renews ahead of expiry. Callbacks that may outlive the account hold it through a
 * QPointer.
 */
#include "sync/cloudaccount.h"

#include "core/log.h"
#include "core/settings.h"
#include "sync/autherrors.h"
#include "sync/firestore/configuration.h"
#include "sync/logcategories.h"
#include "sync/refreshtokenstore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace tivra::sync {

namespace {

const QString component = QStringLiteral("CloudAccount");
/// A token with less time left than this is renewed before it is handed out.
constexpr qint64 tokenMarginSeconds = 60;
/// The token keeper renews this long before expiry, and retries this long after a failure.
constexpr qint64 renewAheadSeconds = 300;
constexpr int retryMilliseconds = 60 * 1000;

} // namespace

CloudAccount& CloudAccount::shared() {
    // Allocated once and never deleted, so no destructor runs during static teardown. The first
    // call also fixes the thread the object belongs to.
    static CloudAccount* account = new CloudAccount(AuthEndpoints::load());
    return *account;
}

CloudAccount::CloudAccount(AuthEndpoints endpoints, QObject* parent)
    : QObject(parent), m_client(new AuthClient(std::move(endpoints), this)) {}

QString CloudAccount::setupProblem() const {
    // The database's configuration says first what is wrong with the files (a file that is not
    // JSON, say), which the accounts' endpoints only see as a missing key.
    const QString database = firestore::Configuration::load().problem;
    // An unusable endpoint is reported with the database's text when there is one. With usable
    // endpoints a database problem still counts, because sync needs both.
    if (!m_client->endpoints().isUsable())
        return database.isEmpty() ? m_client->endpoints().problem : database;
    return database;
}

QString CloudAccount::setupFile() {
    return firestore::Configuration::profileFile();
}

// Rests on the stored setting, not on a token in memory. After a restart this can be true while
// m_idToken is still empty, and the first token request then goes to the keychain.
bool CloudAccount::isSignedIn() const {
    return !uid().isEmpty();
}

QString CloudAccount::email() const {
    return core::Settings::shared().textValue(core::SettingsKey::accountEmail);
}

QString CloudAccount::uid() const {
    return core::Settings::shared().userID();
}

void CloudAccount::signUp(const QString& email, const QString& password, core::Completion<bool> done) {
    authenticate(true, email, password, std::move(done));
}

void CloudAccount::signIn(const QString& email, const QString& password, core::Completion<bool> done) {
    authenticate(false, email, password, std::move(done));
}

// Shared path of signUp and signIn. Empty input is answered before the call returns, without a
// request; a session from the service counts as signed in only after adopt has stored it.
void CloudAccount::authenticate(bool create, const QString& email, const QString& password,
                                core::Completion<bool> done) {
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty()) {
        done(core::Result<bool>::failure(accountError(QStringLiteral("Enter an email address."))));
        return;
    }
    // The password is checked and sent exactly as typed: unlike the email it is not trimmed, since
    // spaces can be part of it.
    if (password.isEmpty()) {
        done(core::Result<bool>::failure(accountError(QStringLiteral("Enter a password."))));
        return;
    }
    auto received = [this, trimmed, create, done = std::move(done)](const core::Result<AuthSession>& result) {
        if (!result.isSuccess()) {
            core::Log::line(
                lcAccount(), component,
                (create ? QStringLiteral("Sign up failed >> ") : QStringLiteral("Sign in failed >> ")) +
                    result.error().localizedDescription());
            done(core::Result<bool>::failure(result.error()));
            return;
        }
        adopt(result.value(), trimmed, done);
    };
    if (create)
        m_client->signUp(trimmed, password, std::move(received));
    else
        m_client->signIn(trimmed, password, std::move(received));
}

// Makes a received session the current one, refresh token first. If the keychain refuses it,
// settings and memory are left as they were and the caller gets the keychain's error.
void CloudAccount::adopt(const AuthSession& session, const QString& email, core::Completion<bool> done) {
    QPointer<CloudAccount> self(this);
    RefreshTokenStore::save(session.refreshToken, [self, session, email,
                                                   done](const core::Result<bool>& saved) {
        if (!saved.isSuccess()) {
            // Without the refresh token the session could not outlive this process: stay signed out.
            core::Log::line(lcAccount(), component,
                            QStringLiteral("Sign in failed >> ") + saved.error().localizedDescription());
            done(saved);
            return;
        }
        core::Settings& settings = core::Settings::shared();
        settings.setUserID(session.uid);
        // The service's spelling of the email wins; the trimmed input stands in when the answer
        // carries none.
        settings.setValue(core::SettingsKey::accountEmail, session.email.isEmpty() ? email : session.email);
        // The token must be in place before accountChanged is emitted: the keeper reacts to that
        // signal by asking for a token, and finds this one without a trip to the keychain.
        if (self) {
            self->m_idToken = session.idToken;
            self->m_idTokenExpiry = session.idTokenExpiry;
        }
        core::Log::line(lcAccount(), component, QStringLiteral("Signed in"));
        if (self)
            Q_EMIT self->accountChanged();
        done(core::Result<bool>::success(true));
    });
}

void CloudAccount::signOut(core::Completion<bool> done) {
    QPointer<CloudAccount> self(this);
    // Settings and memory are cleared whether or not the keychain entry could be removed. A
    // failure reported here therefore still leaves the user signed out.
    RefreshTokenStore::remove([self, done = std::move(done)](const core::Result<bool>& removed) {
        core::Settings& settings = core::Settings::shared();
        settings.remove(core::SettingsKey::userID);
        settings.remove(core::SettingsKey::accountEmail);
        if (self) {
            self->m_idToken.clear();
            self->m_idTokenExpiry = {};
            Q_EMIT self->accountChanged();
        }
        if (!removed.isSuccess()) {
            core::Log::line(lcAccount(), component,
                            QStringLiteral("Sign out >> ") + removed.error().localizedDescription());
            done(core::Result<bool>::failure(accountError(
                QStringLiteral("Signed out, but the session could not be removed from the keychain. %1")
                    .arg(removed.error().localizedDescription()))));
            return;
        }
        core::Log::line(lcAccount(), component, QStringLiteral("Signed out"));
        done(core::Result<bool>::success(true));
    });
}

void CloudAccount::freshIdToken(core::Completion<QString> done) {
    if (!isSignedIn()) {
        done(core::Result<QString>::failure(
            accountError(QStringLiteral("Not signed in to a cloud account."))));
        return;
    }
    // Exactly 60 seconds left is already too few, 61 is enough. An invalid expiry yields 0 from
    // secsTo and so leads to a renewal.
    if (!m_idToken.isEmpty() &&
        QDateTime::currentDateTimeUtc().secsTo(m_idTokenExpiry) > tokenMarginSeconds) {
        done(core::Result<QString>::success(m_idToken));
        return;
    }
    // The queue doubles as the "renewal running" flag: the caller that makes its size 1 starts the
    // work, later ones only wait. Each path below that still has the account must end in
    // finishRefresh, or the queue would never empty and no further renewal could start.
    m_waitingForToken.append(std::move(done));
    if (m_waitingForToken.size() > 1)
        return; // a renewal is already under way
    QPointer<CloudAccount> self(this);
    RefreshTokenStore::load([self](const core::Result<QString>& stored) {
        if (!self)
            return;
        if (!stored.isSuccess()) {
            self->finishRefresh(core::Result<QString>::failure(stored.error()));
            return;
        }
        // A successful load can still bring an empty text, meaning no token is stored; it is
        // caught here instead of being sent to the service.
        if (stored.value().isEmpty()) {
            self->finishRefresh(core::Result<QString>::failure(accountError(
                QStringLiteral("The account's session is missing from the keychain. Sign in again."))));
            return;
        }
        self->m_client->refresh(stored.value(), [self](const core::Result<AuthSession>& renewed) {
            if (!self)
                return;
            if (!renewed.isSuccess()) {
                self->finishRefresh(core::Result<QString>::failure(renewed.error()));
                return;
            }
            const AuthSession session = renewed.value();
            // Compared with the setting as it is now, not as it was when the renewal began. A
            // sign-out in the meantime leaves uid() empty, so the late answer is neither saved nor
            // handed out.
            if (session.uid != self->uid()) {
                self->finishRefresh(core::Result<QString>::failure(accountError(
                    QStringLiteral("The keychain holds the session of another account. Sign in again."))));
                return;
            }
            // The service may rotate the refresh token; keep the one it sent last.
            RefreshTokenStore::save(session.refreshToken, [self, session](const core::Result<bool>& saved) {
                if (!self)
                    return;
                // Unlike in adopt, a failed save is only logged: the new ID token is valid in its
                // own right, so the waiting callers still get it.
                if (!saved.isSuccess())
                    core::Log::line(lcAccount(), component,
                                    QStringLiteral("Token refresh >> ") +
                                        saved.error().localizedDescription());
                self->m_idToken = session.idToken;
                self->m_idTokenExpiry = session.idTokenExpiry;
                self->finishRefresh(core::Result<QString>::success(session.idToken));
            });
        });
    });
}

void CloudAccount::finishRefresh(const core::Result<QString>& outcome) {
    if (!outcome.isSuccess())
        core::Log::line(lcAccount(), component,
                        QStringLiteral("Token refresh failed >> ") + outcome.error().localizedDescription());
    // The list is emptied before any callback runs. A callback that asks for a token again then
    // starts a new renewal, instead of growing the list being walked or waiting on a renewal that
    // has ended.
    const QList<core::Completion<QString>> waiting = std::exchange(m_waitingForToken, {});
    for (const core::Completion<QString>& done : waiting)
        done(outcome);
}

CloudAccount::IdTokenProvider CloudAccount::idTokenProvider() {
    QPointer<CloudAccount> self(this);
    return [self](TokenReceiver receive) {
        // Always queued, even from the main thread, so the receiver never runs inside the
        // provider's own call. The account is touched only in the queued part, on the thread of
        // qApp, and the error's reason is dropped in favour of the empty text.
        QMetaObject::invokeMethod(
            qApp,
            [self, receive = std::move(receive)] {
                if (!self) {
                    receive(QString());
                    return;
                }
                self->freshIdToken([receive](const core::Result<QString>& token) {
                    receive(token.isSuccess() ? token.value() : QString());
                });
            },
            Qt::QueuedConnection);
    };
}

void CloudAccount::keepIdTokenFresh(TokenReceiver apply) {
    m_keeper = std::move(apply);
    // Timer and connection are made once; a later call only replaces the receiver, so
    // accountChanged does not trigger several renewals.
    if (!m_keeperTimer) {
        m_keeperTimer = new QTimer(this);
        m_keeperTimer->setSingleShot(true);
        // Clearing is what forces the renewal: with about 300 seconds left, freshIdToken would
        // still find the token above its 60-second margin and return the old one.
        connect(m_keeperTimer, &QTimer::timeout, this, [this] {
            // Due: the token in hand is close to expiry, so a new one is fetched.
            m_idToken.clear();
            renewForKeeper();
        });
        // A new account needs its token at once; signing out hands over the empty text.
        connect(this, &CloudAccount::accountChanged, this, &CloudAccount::renewForKeeper);
    }
    renewForKeeper();
}

void CloudAccount::renewForKeeper() {
    if (!m_keeper)
        return;
    // The pending timer is stopped as well, so nothing fires for an account that is gone; the next
    // accountChanged starts the cycle again.
    if (!isSignedIn()) {
        m_keeperTimer->stop();
        m_keeper(QString());
        return;
    }
    QPointer<CloudAccount> self(this);
    freshIdToken([self](const core::Result<QString>& token) {
        if (!self || !self->m_keeper)
            return;
        if (!token.isSuccess()) {
            // No retry once signed out, since only a new sign-in can help then.
            if (self->isSignedIn())
                self->scheduleKeepFresh(retryMilliseconds);
            return;
        }
        self->m_keeper(token.value());
        // A token with 3600 seconds left is renewed after 3300. With 200 left the difference is
        // -100 and the lower bound of 60 seconds applies, which prevents a tight loop on
        // short-lived tokens; the upper bound of a day keeps the milliseconds within int.
        const qint64 left = QDateTime::currentDateTimeUtc().secsTo(self->m_idTokenExpiry) - renewAheadSeconds;
        self->scheduleKeepFresh(int(qBound<qint64>(tokenMarginSeconds, left, 24 * 3600) * 1000));
    });
}

void CloudAccount::scheduleKeepFresh(int milliseconds) {
    // Starting a running timer restarts it, so at most one renewal is pending.
    m_keeperTimer->start(milliseconds);
}

} // namespace tivra::sync

// The cloud account against the real Firebase Auth emulator, with the refresh token in a real
// Secret Service (gnome-keyring in a D-Bus session of the test's own).
#include "common/cloudemulators.h"
#include "common/profilefixture.h"
#include "core/settings.h"
#include "sync/authendpoints.h"
#include "sync/cloudaccount.h"
#include "sync/refreshtokenstore.h"

#include <QFile>
#include <QTcpServer>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <optional>

using namespace tivra;
using sync::AuthEndpoints;
using sync::CloudAccount;
using sync::RefreshTokenStore;

namespace {

// In milliseconds, the upper bound for a single wait. A wait ends as soon as its answer is there,
// so the length costs time just on failure.
constexpr int timeout = 20000;
// secretsStayOutOfSettingsAndLog searches the settings and the log for this text, so it must be
// one that would not turn up there by chance.
const QString password = QStringLiteral("correct horse 42");

// The tests do not remove the accounts they make, and signing up twice with one address is
// refused, so each call takes 12 random hex digits for a new address.
QString newEmail() {
    return QStringLiteral("user-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

/// Waits for an asynchronous call's completion.
template <typename T>
std::optional<core::Result<T>> await(const std::function<void(core::Completion<T>)>& start) {
    // Shared with the completion, so an answer that comes after the timeout still writes to live
    // memory and not to a stack frame that is gone.
    auto outcome = std::make_shared<std::optional<core::Result<T>>>();
    start([outcome](const core::Result<T>& result) { *outcome = result; });
    QDeadlineTimer deadline(timeout);
    // qWait runs the event loop, without which no network or keychain reply would be delivered.
    while (!*outcome && !deadline.hasExpired())
        QTest::qWait(10);
    // Still empty if time ran out, so callers check that there is a result before they ask whether
    // it is a success.
    return *outcome;
}

QString storedRefreshToken() {
    const auto stored = await<QString>([](core::Completion<QString> done) { RefreshTokenStore::load(done); });
    // A missing entry loads as an empty text, while a timeout or failure gives a marker that is
    // not empty. A test that expects no entry therefore cannot pass because the keychain did not
    // answer.
    if (!stored || !stored->isSuccess())
        return QStringLiteral("<keychain failure>");
    return stored->value();
}

/// The claims of an (unsigned) emulator JWT.
QJsonObject claims(const QString& jwt) {
    // A JWT has three parts set apart by dots, and part 1, counted from 0, is the payload in
    // base64url. The signature is not checked; a text that cannot be parsed gives an empty object,
    // so a claim read from it is empty.
    const QByteArray payload = jwt.section(QLatin1Char('.'), 1, 1).toLatin1();
    return QJsonDocument::fromJson(QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding)).object();
}

/// The error text of a failure, for test messages; empty for a success.
template <typename T> QByteArray failureText(const core::Result<T>& result) {
    return result.isSuccess() ? QByteArray() : result.error().description.toUtf8();
}

// A file that cannot be opened looks the same as an empty one, so callers must check for content
// before they conclude that something is absent.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The tests share one settings store and one keychain entry, which init empties before each test
// and each data row.
class TestCloudAccount : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void signUpStoresUidEmailAndKeychainEntry();
    void signInWithTheRightPassword();
    void refusedAttemptsLeaveTheUserSignedOut_data();
    void refusedAttemptsLeaveTheUserSignedOut();
    void unreachableServiceIsReportedClearly();
    void signOutForgetsEverything();
    void tokenRefreshUsesTheKeychainEntry();
    void refreshWithoutKeychainEntryFails();
    void refreshTokenStaysWithItsService_data();
    void refreshTokenStaysWithItsService();
    void tokenProviderAnswersCallsFromOtherThreads();
    void keeperHandsOverTokensAndTheSignOut();
    void secretsStayOutOfSettingsAndLog();

private:
    // Loads the endpoints on each call, so an account made after an environment change uses the
    // new service. A second account within a test plays the part of a restarted program: it finds
    // the same settings and keychain entry but has no token in memory.
    std::unique_ptr<CloudAccount> newAccount() {
        return std::make_unique<CloudAccount>(AuthEndpoints::load());
    }
    std::optional<core::Result<bool>> signUp(CloudAccount& account, const QString& email,
                                             const QString& pw = password) {
        return await<bool>([&](core::Completion<bool> done) { account.signUp(email, pw, done); });
    }
    std::optional<core::Result<bool>> signIn(CloudAccount& account, const QString& email,
                                             const QString& pw = password) {
        return await<bool>([&](core::Completion<bool> done) { account.signIn(email, pw, done); });
    }
    std::optional<core::Result<bool>> signOut(CloudAccount& account) {
        return await<bool>([&](core::Completion<bool> done) { account.signOut(done); });
    }
    std::optional<core::Result<QString>> freshToken(CloudAccount& account) {
        return await<QString>([&](core::Completion<QString> done) { account.freshIdToken(done); });
    }

    // Made before the first test uses the settings and kept to the end, since the last test reads
    // the profile's files.
    std::unique_ptr<ProfileFixture> m_profile;
};

void TestCloudAccount::initTestCase() {
    m_profile = std::make_unique<ProfileFixture>();
    // An empty text means the emulators are ready; otherwise it says what is wrong. Once
    // initTestCase fails, Qt Test runs none of the test slots, so the problem is reported once and
    // not by each test.
    const QString problem = CloudEmulators::load();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(AuthEndpoints::load().isUsable());
}

void TestCloudAccount::init() {
    // A sign-in leaves the uid and email in the settings and the refresh token in the keychain.
    // Both have to go, or a new account object would start out signed in.
    core::Settings::shared().removeAll();
    // Must succeed with nothing stored as well, as after a test that ended signed out.
    const auto removed = await<bool>([](core::Completion<bool> done) { RefreshTokenStore::remove(done); });
    QVERIFY(removed && removed->isSuccess());
}

void TestCloudAccount::signUpStoresUidEmailAndKeychainEntry() {
    auto account = newAccount();
    QSignalSpy changed(account.get(), &CloudAccount::accountChanged);
    const QString email = newEmail();
    const auto result = signUp(*account, email);
    QVERIFY(result);
    QVERIFY2(result->isSuccess(), failureText(*result).constData());

    QVERIFY(account->isSignedIn());
    QVERIFY(!account->uid().isEmpty());
    QCOMPARE(core::Settings::shared().userID(), account->uid());
    QCOMPARE(core::Settings::shared().textValue(core::SettingsKey::accountEmail), email);
    QCOMPARE(account->email(), email);
    // The uid, the email and the token all change, but listeners are told once.
    QCOMPARE(changed.count(), 1);
    const QString refreshToken = storedRefreshToken();
    QVERIFY(!refreshToken.isEmpty());
    QVERIFY(refreshToken != QStringLiteral("<keychain failure>"));

    // The uid is the one the Auth service gave this account.
    const auto token = freshToken(*account);
    QVERIFY(token && token->isSuccess());
    // The checks above show that the account and the settings agree with each other; the claim in
    // the token ties the uid to the service.
    QCOMPARE(claims(token->value()).value("user_id").toString(), account->uid());
}

void TestCloudAccount::signInWithTheRightPassword() {
    const QString email = newEmail();
    // Made through the emulator helper and not through CloudAccount, so the sign-in below has to
    // bring in the uid and the keychain entry itself.
    const CloudEmulators::Account created = CloudEmulators::signUp(email, password);
    QVERIFY(!created.uid.isEmpty());

    auto account = newAccount();
    // The spaces around the address must be trimmed: email() is compared with the plain form
    // below.
    const auto result = signIn(*account, QStringLiteral("  %1 ").arg(email));
    QVERIFY(result);
    QVERIFY2(result->isSuccess(), failureText(*result).constData());
    QCOMPARE(account->uid(), created.uid);
    QCOMPARE(account->email(), email);
    QVERIFY(!storedRefreshToken().isEmpty());
}

void TestCloudAccount::refusedAttemptsLeaveTheUserSignedOut_data() {
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    // The exact text for the user. The refusals share one domain and code, so the message is what
    // tells them apart.
    QTest::addColumn<QString>("message");

    const QString existing =
        QStringLiteral("existing-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    CloudEmulators::load();
    // Done once for all rows. The init that runs before each row clears the local settings and
    // keychain but leaves the account at the service.
    CloudEmulators::signUp(existing, password);

    QTest::newRow("sign up with a taken email")
        << true << existing << password << "An account with this email already exists.";
    QTest::newRow("sign in with a wrong password")
        << false << existing << QStringLiteral("wrong password") << "The email or password is incorrect.";
    // The same message as for a wrong password, so this text does not tell whether the address has
    // an account.
    QTest::newRow("sign in with an unknown email")
        << false << newEmail() << password << "The email or password is incorrect.";
    // Five characters, one short of the minimum of six.
    QTest::newRow("sign up with a weak password") << true << newEmail() << QStringLiteral("12345")
                                                  << "The password must be at least 6 characters long.";
    QTest::newRow("sign up with a malformed email")
        << true << QStringLiteral("not-an-email") << password << "The email address is not valid.";
    // Three spaces count as no address at all, so the message is not the one for a malformed
    // address.
    QTest::newRow("empty email") << false << QStringLiteral("   ") << password << "Enter an email address.";
    QTest::newRow("empty password") << true << newEmail() << QString() << "Enter a password.";
}

void TestCloudAccount::refusedAttemptsLeaveTheUserSignedOut() {
    QFETCH(bool, create);
    QFETCH(QString, email);
    // Hides the file-wide password inside this function, so the calls below use the row's own
    // value.
    QFETCH(QString, password);
    QFETCH(QString, message);

    auto account = newAccount();
    QSignalSpy changed(account.get(), &CloudAccount::accountChanged);
    const auto result = create ? signUp(*account, email, password) : signIn(*account, email, password);
    QVERIFY(result);
    QVERIFY(!result->isSuccess());
    QCOMPARE(result->error().domain, QStringLiteral("CloudAccount"));
    QCOMPARE(result->error().code, 1);
    QCOMPARE(result->error().description, message);
    QVERIFY(!account->isSignedIn());
    QVERIFY(account->email().isEmpty());
    // init emptied the keychain, so an entry found here would have been left by the refused
    // attempt.
    QVERIFY(storedRefreshToken().isEmpty());
    // Nothing about the account changed, so listeners must not be told that it did.
    QCOMPARE(changed.count(), 0);
}

void TestCloudAccount::unreachableServiceIsReportedClearly() {
    // A loopback port nothing listens on: bind one, note it, close it.
    QTcpServer server;
    // With no port given, the system picks a free one.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Has to be read before the close, because a server that is not listening reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    AuthEndpoints endpoints = AuthEndpoints::load();
    // Just the host is replaced; the rest stays as loaded, so the failure comes from the
    // connection and not from endpoints that are unusable.
    endpoints.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(port);
    CloudAccount account(endpoints);

    const auto result =
        await<bool>([&](core::Completion<bool> done) { account.signIn(newEmail(), password, done); });
    QVERIFY(result);
    QVERIFY(!result->isSuccess());
    // Only the opening sentence is fixed here; whatever follows it may differ with the network
    // error.
    QVERIFY2(
        result->error().description.startsWith(QStringLiteral("Cannot reach the cloud account service.")),
        failureText(*result).constData());
    QVERIFY(!account.isSignedIn());
}

void TestCloudAccount::signOutForgetsEverything() {
    auto account = newAccount();
    const auto up = signUp(*account, newEmail());
    QVERIFY(up && up->isSuccess());
    // Set to a known value before signing out, so that the check further down shows the sign-out
    // left it alone.
    core::Settings::shared().setCloudSyncActive(true);
    // Starts after the sign-up, so the count of 1 belongs to the sign-out.
    QSignalSpy changed(account.get(), &CloudAccount::accountChanged);

    const auto out = signOut(*account);
    QVERIFY(out);
    QVERIFY2(out->isSuccess(), failureText(*out).constData());
    QVERIFY(!account->isSignedIn());
    // Asks for the key and not for its value: it must be gone, not just blank.
    QVERIFY(!core::Settings::shared().contains(core::SettingsKey::userID));
    QVERIFY(!core::Settings::shared().contains(core::SettingsKey::accountEmail));
    QVERIFY(storedRefreshToken().isEmpty());
    QCOMPARE(changed.count(), 1);
    // The sync switch is the user's own choice and stays as it was.
    QVERIFY(core::Settings::shared().cloudSyncActive());

    const auto token = freshToken(*account);
    QVERIFY(token && !token->isSuccess());
    // With the uid gone there is no account to renew for. This message differs from the one in
    // refreshWithoutKeychainEntryFails, where the uid is still known but the keychain entry is
    // missing.
    QCOMPARE(token->error().description, QStringLiteral("Not signed in to a cloud account."));
    // Signing out twice is harmless.
    const auto again = signOut(*account);
    QVERIFY(again && again->isSuccess());
}

void TestCloudAccount::tokenRefreshUsesTheKeychainEntry() {
    auto first = newAccount();
    const auto up = signUp(*first, newEmail());
    QVERIFY(up && up->isSuccess());
    const QString uid = first->uid();
    const auto cached = freshToken(*first);
    QVERIFY(cached && cached->isSuccess());

    // A new process has no token in hand: it gets one with the keychain's refresh token.
    auto later = newAccount();
    // Known as soon as the object is made, from what the first account left behind and before any
    // token is asked for.
    QVERIFY(later->isSignedIn());
    const auto renewed = freshToken(*later);
    QVERIFY(renewed);
    QVERIFY2(renewed->isSuccess(), failureText(*renewed).constData());
    QVERIFY(!renewed->value().isEmpty());
    QCOMPARE(claims(renewed->value()).value("user_id").toString(), uid);
    QVERIFY(!storedRefreshToken().isEmpty());
    // The token in hand now serves later calls.
    const auto reused = freshToken(*later);
    QVERIFY(reused && reused->isSuccess());
    QCOMPARE(reused->value(), renewed->value());

    // Calls that overlap share one renewal and all get its token.
    auto third = newAccount();
    QList<QString> tokens;
    // The three calls are made without returning to the event loop, so the second and third come
    // while the first renewal is still under way.
    for (int i = 0; i < 3; ++i)
        third->freshIdToken([&](const core::Result<QString>& token) {
            tokens << (token.isSuccess() ? token.value() : QString());
        });
    QTRY_COMPARE_WITH_TIMEOUT(tokens.size(), 3, timeout);
    // Failures are recorded as empty texts, and three of those would be equal as well, so the
    // first one must be shown to hold a token.
    QVERIFY(!tokens.first().isEmpty());
    QCOMPARE(tokens.count(tokens.first()), 3);
}

void TestCloudAccount::refreshWithoutKeychainEntryFails() {
    auto first = newAccount();
    const auto up = signUp(*first, newEmail());
    QVERIFY(up && up->isSuccess());
    // Removes the keychain entry alone. The settings still name the user, so the next account has
    // a session to renew but nothing to renew it with.
    const auto removed = await<bool>([](core::Completion<bool> done) { RefreshTokenStore::remove(done); });
    QVERIFY(removed && removed->isSuccess());

    auto later = newAccount();
    const auto token = freshToken(*later);
    QVERIFY(token && !token->isSuccess());
    QCOMPARE(token->error().description,
             QStringLiteral("The account's session is missing from the keychain. Sign in again."));

    // A refresh token the service does not know is refused with a readable message.
    const auto saved = await<bool>(
        [](core::Completion<bool> done) { RefreshTokenStore::save(QStringLiteral("not-a-token"), done); });
    QVERIFY(saved && saved->isSuccess());
    const auto refused = freshToken(*later);
    QVERIFY(refused && !refused->isSuccess());
    QCOMPARE(refused->error().domain, QStringLiteral("CloudAccount"));
    // Compares just the part that tells the user what to do, leaving the rest of the wording open.
    QVERIFY2(refused->error().description.contains(QStringLiteral("Sign in again")),
             failureText(*refused).constData());
}

void TestCloudAccount::refreshTokenStaysWithItsService_data() {
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    // A fragment to look for, since the refusal may be worded by the account or by the endpoints.
    QTest::addColumn<QString>("message");
    // LISTENER stands for the port of a server of the test's own that must never be reached.
    QTest::newRow("another auth emulator") << QByteArray("FIREBASE_AUTH_EMULATOR_HOST")
                                           << QByteArray("127.0.0.1:LISTENER") << "missing from the keychain";
    // The emulator host stays the same, which shows that a stored token belongs to a project as
    // well as to a host.
    QTest::newRow("another project") << QByteArray("GCLOUD_PROJECT") << QByteArray("demo-another-project")
                                     << "missing from the keychain";
    // The address lies in a range reserved for documentation, so no real machine would be
    // contacted even if the refusal did not work. The expected text comes from the endpoints, not
    // from the keychain.
    QTest::newRow("auth emulator elsewhere") << QByteArray("FIREBASE_AUTH_EMULATOR_HOST")
                                             << QByteArray("192.0.2.1:9099") << "not a loopback address";
}

void TestCloudAccount::refreshTokenStaysWithItsService() {
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, message);
    auto first = newAccount();
    const auto up = signUp(*first, newEmail());
    QVERIFY(up && up->isSuccess());

    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    // Changes this row's copy of the value. Rows without the placeholder pass through as they are.
    value.replace("LISTENER", QByteArray::number(listener.serverPort()));
    const QByteArray saved = qgetenv(variable.constData());
    qputenv(variable.constData(), value);
    // Covers the checks that may leave the function early; otherwise the changed variable would
    // reach the following rows and tests.
    auto restore = qScopeGuard([&] {
        if (saved.isNull())
            qunsetenv(variable.constData());
        else
            qputenv(variable.constData(), saved);
    });
    // Must be made after the variable is set, because newAccount reads the endpoints at that
    // moment.
    auto later = newAccount();
    const auto token = freshToken(*later);
    QVERIFY(token && !token->isSuccess());
    // Refused before anything is sent: no entry for this service, or a service that is refused.
    const QString refusal = token->error().description + QLatin1Char(' ') + AuthEndpoints::load().problem;
    QVERIFY2(refusal.contains(message), qPrintable(refusal));
    QVERIFY(!listener.hasPendingConnections());
    // A connection could still be on its way when hasPendingConnections is asked, so the listener
    // waits another 200 ms.
    QVERIFY(!listener.waitForNewConnection(200));

    // Back where it was made, the entry is still there and works.
    restore.dismiss();
    // Done here and not at the end of the function, because the account made next must read the
    // original value. The guard has been dismissed, so the variable is put back once.
    if (saved.isNull())
        qunsetenv(variable.constData());
    else
        qputenv(variable.constData(), saved);
    auto back = newAccount();
    const auto renewed = freshToken(*back);
    QVERIFY(renewed);
    QVERIFY2(renewed->isSuccess(), failureText(*renewed).constData());
}

void TestCloudAccount::tokenProviderAnswersCallsFromOtherThreads() {
    auto account = newAccount();
    const auto up = signUp(*account, newEmail());
    QVERIFY(up && up->isSuccess());
    // Taken on the main thread; the worker then uses just this function and never touches the
    // account object.
    const CloudAccount::IdTokenProvider provider = account->idTokenProvider();

    QString received;
    QThread* answeredOn = nullptr;
    QThread* worker = QThread::create([&] {
        provider([&](const QString& token) {
            // Noted before received is filled, because the wait below ends as soon as that text is
            // not empty.
            answeredOn = QThread::currentThread();
            received = token;
        });
    });
    worker->start();
    // This wait runs the main thread's event loop while the worker is busy. Blocking in wait first
    // would hold up the very thread that has to deliver the answer.
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), timeout);
    // The answer may arrive before the worker's function has returned, and a QThread must not be
    // deleted while it is running.
    QVERIFY(worker->wait(timeout));
    delete worker;
    // Though asked from the worker, the answer comes on the main thread, so a receiver can use
    // objects that live there.
    QCOMPARE(answeredOn, QThread::currentThread());
    QCOMPARE(claims(received).value("user_id").toString(), account->uid());
}

void TestCloudAccount::keeperHandsOverTokensAndTheSignOut() {
    auto account = newAccount();
    QStringList applied;
    account->keepIdTokenFresh([&](const QString& token) { applied << token; });
    // The callback runs within the call itself: no event loop has turned between the two lines,
    // yet the list already has its first entry.
    QCOMPARE(applied, QStringList{QString()}); // signed out: no token

    const auto up = signUp(*account, newEmail());
    QVERIFY(up && up->isSuccess());
    // The hand-overs add up to one at the start, two after the sign-up and three after the
    // sign-out.
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 2, timeout);
    QCOMPARE(claims(applied.last()).value("user_id").toString(), account->uid());

    const auto out = signOut(*account);
    QVERIFY(out && out->isSuccess());
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 3, timeout);
    // The empty token tells the receiver that the one it holds no longer applies.
    QVERIFY(applied.last().isEmpty());
}

void TestCloudAccount::secretsStayOutOfSettingsAndLog() {
    auto account = newAccount();
    const auto up = signUp(*account, newEmail());
    QVERIFY(up && up->isSuccess());
    // Adds the refused path to the search, as an error message could repeat what was typed. The
    // session from the sign-up must outlast the refusal, since the token asked for below still has
    // to be granted.
    const auto wrong = signIn(*account, account->email(), QStringLiteral("a-wrong-secret-pw"));
    QVERIFY(wrong && !wrong->isSuccess());
    const QString refreshToken = storedRefreshToken();
    const auto token = freshToken(*account);
    QVERIFY(token && token->isSuccess());

    // Writes pending values to disk; otherwise the file might lack the newest ones and the search
    // would show little.
    core::Settings::shared().sync();
    const QByteArray settings = fileBytes(m_profile->file(QStringLiteral("settings.ini")));
    const QByteArray log = fileBytes(m_profile->file(QStringLiteral("tivra-note.log")));
    // fileBytes gives an empty array for a file it cannot read, and no secret would be found in
    // that either, so both files must be shown to have content first.
    QVERIFY(!settings.isEmpty());
    QVERIFY(!log.isEmpty());
    // An empty text counts as contained in these files, so a token that came back empty makes the
    // check fail and does not slip through.
    for (const QString& secret :
         {password, QStringLiteral("a-wrong-secret-pw"), refreshToken, token->value()}) {
        QVERIFY(!settings.contains(secret.toUtf8()));
        QVERIFY(!log.contains(secret.toUtf8()));
    }
    // The uid opens the sealed text: it is kept in the settings, but never logged.
    QVERIFY(!log.contains(account->uid().toUtf8()));
}

QTEST_MAIN(TestCloudAccount)
#include "tst_cloudaccount.moc"

/*
 * Maps the replies of Firebase Authentication to errors in the cloud account's domain, with text
 * fit to show a user. A reply is cut down to its leading code and looked up in a fixed table; what
 * the table lacks goes through fallbacks, from specific to general. Every path ends in
 * accountError, so callers meet one error domain.
 */
#include "sync/autherrors.h"

#include <QHash>
#include <QRegularExpression>

namespace tivra::sync {

core::Error accountError(const QString& description) {
    return core::Error::component(accountErrorDomain, description);
}

core::Error authServiceError(const QString& serverMessage) {
    // The service answers "CODE" or "CODE : details"; only the code is relied on.
    const QString code = serverMessage.section(QLatin1Char(':'), 0, 0).trimmed();
    // Built on the first call and shared afterwards. An unknown email, a wrong password and the
    // combined credentials code share one text, so the message does not tell which part was wrong.
    static const QHash<QString, QString> messages{
        {QStringLiteral("EMAIL_EXISTS"), QStringLiteral("An account with this email already exists.")},
        {QStringLiteral("EMAIL_NOT_FOUND"), QStringLiteral("The email or password is incorrect.")},
        {QStringLiteral("INVALID_PASSWORD"), QStringLiteral("The email or password is incorrect.")},
        {QStringLiteral("INVALID_LOGIN_CREDENTIALS"), QStringLiteral("The email or password is incorrect.")},
        {QStringLiteral("INVALID_EMAIL"), QStringLiteral("The email address is not valid.")},
        {QStringLiteral("MISSING_EMAIL"), QStringLiteral("Enter an email address.")},
        {QStringLiteral("MISSING_PASSWORD"), QStringLiteral("Enter a password.")},
        {QStringLiteral("WEAK_PASSWORD"), QStringLiteral("The password must be at least 6 characters long.")},
        {QStringLiteral("USER_DISABLED"), QStringLiteral("This account has been disabled.")},
        {QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"),
         QStringLiteral("Too many attempts. Try again later.")},
        {QStringLiteral("OPERATION_NOT_ALLOWED"),
         QStringLiteral("Signing in with email and password is not enabled for this project.")},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("The session has expired. Sign in again.")},
        {QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("The session has expired. Sign in again.")},
        {QStringLiteral("USER_NOT_FOUND"), QStringLiteral("The account no longer exists. Sign in again.")},
    };
    const auto known = messages.constFind(code);
    if (known != messages.constEnd())
        return accountError(*known);
    // Tested on the whole message, since this reply is a sentence and not a code; the form check
    // below would reduce it to the bare refusal.
    if (serverMessage.startsWith(QStringLiteral("API key not valid")))
        return accountError(QStringLiteral("The cloud configuration's API key is not valid."));
    // Limits what is echoed to the user: "SOME_CODE : details" is shown as SOME_CODE, while free
    // text or an empty reply gets the message without a code.
    static const QRegularExpression codeForm(QStringLiteral("^[A-Z_]{1,64}$"));
    if (!codeForm.match(code).hasMatch())
        return accountError(QStringLiteral("The account service refused the request."));
    return accountError(QStringLiteral("The account service refused the request (%1).").arg(code));
}

} // namespace tivra::sync

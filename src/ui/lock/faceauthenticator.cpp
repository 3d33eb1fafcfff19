/*
 * Runs password requests from the dialog to the completion. `authenticate` either settles a
 * request without a dialog or opens one; each password then goes through `check` to a worker and
 * comes back to `checked`, which asks again or ends the request. Every ending passes through
 * `finish`, which updates the failure count and the time of the last success shared by all
 * requests. What belongs to one request sits in a `Request` that the callbacks hold jointly.
 */
#include "ui/lock/faceauthenticator.h"

#include "core/background.h"
#include "core/mainqueue.h"
#include "ui/lock/authenticationdialog.h"
#include "ui/lock/pamrequest.h"
#include "ui/lock/pamservice.h"

#include <QApplication>
#include <QPointer>

namespace tivra::ui::lock {

namespace {
const QString defaultReason = QStringLiteral("Authenticate with Face ID");
const QString defaultFallbackTitle = QStringLiteral("Use Password");
const QString lockedOutFallbackTitle = QStringLiteral("Enter Passcode");
const QString defaultCancelTitle = QStringLiteral("Cancel");
const QString userCancelText = QStringLiteral("Canceled by user.");
} // namespace

struct FaceAuthenticator::Request {
    Completion completion;
    // The dialog deletes itself when closed, so this pointer has to turn null by itself; the
    // request does not own the dialog.
    QPointer<AuthenticationDialog> dialog;
    QString service;
    QString user;
    int wrongPasswords = 0;
    bool finished = false;
};

FaceAuthenticator& FaceAuthenticator::shared() {
    // The instance is never destroyed, so callbacks that capture a plain `this` stay valid until
    // the process ends.
    static FaceAuthenticator* authenticator = new FaceAuthenticator;
    return *authenticator;
}

FaceAuthenticator::FaceAuthenticator() : m_serviceDirectories(PamService::systemDirectories()) {}

void FaceAuthenticator::setServiceDirectories(const QStringList& directories) {
    m_serviceDirectories = directories;
    // Drops the cached choice, so that the next `service` call searches the new directories.
    m_service.reset();
}

QString FaceAuthenticator::service() {
    if (!m_service)
        m_service = PamService::choose(m_serviceDirectories);
    return *m_service;
}

bool FaceAuthenticator::canAuthenticate() {
    return PamRequest::canStart(service(), PamService::currentUser());
}

void FaceAuthenticator::authenticate(const QString& reason, const std::optional<QString>& fallbackTitle,
                                     const std::optional<QString>& cancelTitle, Completion completion) {
    auto request = std::make_shared<Request>();
    request->completion = std::move(completion);
    request->service = service();
    request->user = PamService::currentUser();

    // The duration is in seconds and the timer in milliseconds: 2.5 accepts a success less than
    // 2500 ms old. The timer is valid only after a first success.
    if (allowableReuseDuration > 0 && m_lastSuccess.isValid() &&
        m_lastSuccess.elapsed() < qint64(allowableReuseDuration * 1000)) {
        core::performOnMain([this, request] { finish(request, std::nullopt); });
        return;
    }
    if (!PamRequest::canStart(request->service, request->user)) {
        core::performOnMain([this, request] {
            finish(request, AuthenticationError::of(AuthenticationError::Case::biometryNotAvailable));
        });
        return;
    }

    // After three failed requests in a row the fixed title replaces even one given by the caller.
    // `finish` counts any error, so cancelled requests add to the three as well.
    const QString fallback = m_failedAttempts >= maxFailedAttempts
                                 ? lockedOutFallbackTitle
                                 : fallbackTitle.value_or(defaultFallbackTitle);
    auto* dialog =
        new AuthenticationDialog(reason.isEmpty() ? defaultReason : reason, fallback,
                                 cancelTitle.value_or(defaultCancelTitle), QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    request->dialog = dialog;
    connect(dialog, &AuthenticationDialog::passwordEntered, this,
            [this, request](const QString& password) { check(request, password); });
    connect(dialog, &AuthenticationDialog::cancelled, this, [this, request] {
        finish(request, AuthenticationError::failed(userCancelText, AuthenticationError::Refusal::cancelled));
    });
    // `open` shows the dialog without waiting for it, so the outcome arrives through the
    // connections made above.
    dialog->open();
}

void FaceAuthenticator::check(const std::shared_ptr<Request>& request, const QString& password) {
    if (request->finished)
        return;
    if (request->dialog)
        request->dialog->setBusy(true);
    // The worker gets copies of the service, the user and the password and touches neither this
    // object nor the dialog. Cancel stays possible meanwhile; `checked` then drops the late
    // result.
    core::performInBackground(
        [service = request->service, user = request->user, password = password.toUtf8()]() mutable {
            return PamRequest::authenticate(service, user, std::move(password));
        },
        [this, request](const PamRequest::Outcome& outcome) { checked(request, outcome); });
}

void FaceAuthenticator::checked(const std::shared_ptr<Request>& request, const Outcome& outcome) {
    if (request->finished)
        return;
    const bool wrongPassword = outcome && outcome->refusal() == AuthenticationError::Refusal::wrongPassword;
    // The count rises only for a wrong password. With three tries the first leaves 2 and the
    // second 1; the third makes 3 < 3 false, so the request fails with that error. If the dialog
    // is gone, nobody can be asked again and the request ends too.
    if (wrongPassword && ++request->wrongPasswords < passwordTries && request->dialog) {
        // A typo: the same dialog asks again.
        request->dialog->showWrongPassword(passwordTries - request->wrongPasswords);
        return;
    }
    finish(request, outcome);
}

void FaceAuthenticator::finish(const std::shared_ptr<Request>& request, const Outcome& outcome) {
    if (request->finished)
        return;
    // Set before anything else, so that a cancel or a late result arriving during the steps below
    // cannot run the completion again.
    request->finished = true;
    if (outcome) {
        ++m_failedAttempts;
    } else {
        m_failedAttempts = 0;
        m_lastSuccess.start();
    }
    if (AuthenticationDialog* dialog = request->dialog) {
        // Closing a visible dialog emits `rejected` and with it `cancelled`; cutting the
        // connections first keeps this close from coming back as a user's cancel.
        dialog->disconnect(this);
        dialog->close();
    }
    if (request->completion)
        request->completion(outcome);
}

} // namespace tivra::ui::lock

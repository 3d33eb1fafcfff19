/*
 * Asks PAM whether a password is right. A PAM handle is started with converse() as its callback
 * and a Conversation on the stack as its data; during pam_authenticate() the modules call back
 * into converse(), which hands out the password and picks up error text. The handle is ended and
 * the password bytes are wiped before map() turns the status into an outcome.
 */
#include "ui/lock/pamrequest.h"

#include <openssl/crypto.h>
#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

namespace tivra::ui::lock {

namespace {

// Lives for one PAM handle and is shared by the calls of converse() made through it. `password` is
// borrowed and must outlive the handle; canStart() leaves it null because it never authenticates.
struct Conversation {
    const QByteArray* password = nullptr;
    bool passwordGiven = false;
    QString lastError;
};

// Wipes each reply before freeing it, as it may be a copy of the password. Slots not filled yet
// are null and are skipped.
void freeReplies(pam_response* replies, int count) {
    for (int i = 0; i < count; ++i) {
        if (replies[i].resp) {
            OPENSSL_cleanse(replies[i].resp, std::strlen(replies[i].resp));
            std::free(replies[i].resp);
        }
    }
    std::free(replies);
}

// Answers the first hidden prompt with the password; refuses any other question; keeps the last
// error message a module shows, as the readable reason of a failure.
int converse(int count, const struct pam_message** messages, struct pam_response** responses, void* data) {
    auto* conversation = static_cast<Conversation*>(data);
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    // PAM takes over the array on success and releases it with free(), hence calloc. The zeroed
    // slots also stand for "no reply", which is right for error and information messages.
    auto* replies = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const pam_message* message = messages[i];
        bool answered = true;
        // Once the password has been given, another hidden prompt misses this branch and ends in
        // the last one, which refuses it, so the same password is not offered twice.
        if (message->msg_style == PAM_PROMPT_ECHO_OFF && !conversation->passwordGiven) {
            const QByteArray& password = *conversation->password;
            replies[i].resp = strndup(password.constData(), size_t(password.size()));
            answered = replies[i].resp != nullptr;
            conversation->passwordGiven = answered;
        } else if (message->msg_style == PAM_ERROR_MSG) {
            conversation->lastError = QString::fromLocal8Bit(message->msg).trimmed();
        } else if (message->msg_style != PAM_TEXT_INFO) {
            answered = false;
        }
        // One refused message fails the whole batch. PAM receives no array then, so the replies
        // made so far are released here.
        if (!answered) {
            freeReplies(replies, count);
            return PAM_CONV_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

} // namespace

bool PamRequest::canStart(const QString& service, const QString& user) {
    if (service.isEmpty() || user.isEmpty())
        return false;
    Conversation conversation;
    const pam_conv conv{&converse, &conversation};
    pam_handle_t* handle = nullptr;
    const int status =
        pam_start(service.toLocal8Bit().constData(), user.toLocal8Bit().constData(), &conv, &handle);
    if (handle)
        pam_end(handle, status);
    return status == PAM_SUCCESS;
}

PamRequest::Outcome PamRequest::authenticate(const QString& service, const QString& user,
                                             QByteArray password) {
    if (service.isEmpty() || user.isEmpty()) {
        OPENSSL_cleanse(password.data(), size_t(password.size()));
        return AuthenticationError::of(AuthenticationError::Case::biometryNotAvailable);
    }
    Conversation conversation;
    conversation.password = &password;
    const pam_conv conv{&converse, &conversation};
    pam_handle_t* handle = nullptr;
    int status = pam_start(service.toLocal8Bit().constData(), user.toLocal8Bit().constData(), &conv, &handle);
    QString text;
    if (status == PAM_SUCCESS) {
        status = pam_authenticate(handle, 0);
        // Must come before pam_end(), since pam_strerror() takes the handle. A module's own
        // message is preferred to the general text for the status.
        text = conversation.lastError.isEmpty() ? QString::fromLocal8Bit(pam_strerror(handle, status))
                                                : conversation.lastError;
    }
    if (handle)
        pam_end(handle, status);
    OPENSSL_cleanse(password.data(), size_t(password.size()));
    return map(status, text);
}

// Only PAM_AUTH_ERR is marked as a wrong password. Statuses that say the service or the account
// could not be used become biometryNotAvailable, and the rest fail with their text:
// PAM_PERM_DENIED with an empty text gives "Authentication failure" without the wrongPassword
// mark.
PamRequest::Outcome PamRequest::map(int status, const QString& text) {
    using Case = AuthenticationError::Case;
    switch (status) {
    case PAM_SUCCESS:
        return std::nullopt;
    case PAM_MAXTRIES:
        return AuthenticationError::of(Case::biometryLockout);
    case PAM_AUTH_ERR:
        return AuthenticationError::failed(text.isEmpty() ? QStringLiteral("Authentication failure") : text,
                                           AuthenticationError::Refusal::wrongPassword);
    case PAM_USER_UNKNOWN:
    case PAM_AUTHINFO_UNAVAIL:
    case PAM_SERVICE_ERR:
    case PAM_SYSTEM_ERR:
    case PAM_OPEN_ERR:
    case PAM_SYMBOL_ERR:
    case PAM_ABORT:
    case PAM_BUF_ERR:
        return AuthenticationError::of(Case::biometryNotAvailable);
    default:
        return AuthenticationError::failed(text.isEmpty() ? QStringLiteral("Authentication failure") : text);
    }
}

} // namespace tivra::ui::lock

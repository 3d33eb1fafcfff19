/*
 * Picks the check that fits the configured lock, runs it and reports one result. From start,
 * control goes through currentCheck and begin to the system dialog or to a PIN or pattern screen
 * inside a shared cover, and a failed system or pattern check may hand over to the PIN. Success,
 * cancel and dismissal all end in finish, which closes the cover, emits finished and schedules the
 * object's deletion. The m_finished flag keeps later events from reporting again.
 */
#include "ui/lock/lockverification.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "ui/common/popover.h"
#include "ui/lock/faceauthenticator.h"
#include "ui/lock/locksettings.h"
#include "ui/lock/logcategories.h"
#include "ui/lock/loginpatternscreenmac.h"
#include "ui/lock/pinfield.h"
#include "ui/lock/pinloginscreenmac.h"
#include "ui/lock/verificationframe.h"

#include <QPushButton>

namespace tivra::ui::lock {

namespace Key = core::SettingsKey;

namespace {
const QString component = QStringLiteral("LockVerification");
} // namespace

LockVerification::Check LockVerification::currentCheck() {
    core::Settings& settings = core::Settings::shared();
    const bool pinStored = !LockSettings::storedPin().isEmpty();
    // In the order the launch gate puts the lock screens up: the pattern above the PIN.
    if (settings.boolValue(Key::patternMac) && !LockSettings::storedPattern().isEmpty())
        return Check::Pattern;
    // Reached with patternMac set only when no pattern is stored: with a PIN stored the answer is
    // then Pin, otherwise None.
    if (settings.boolValue(Key::patternMac) || settings.boolValue(Key::pinMac))
        return pinStored ? Check::Pin : Check::None;
    if (settings.boolValue(Key::defaultMac)) {
        if (FaceAuthenticator::shared().canAuthenticate())
            return Check::System;
        return pinStored ? Check::Pin : Check::None;
    }
    return Check::None;
}

// The frame exists only once showScreen has built it, so this is null before that, during a system
// check and after the cover is gone.
QPushButton* LockVerification::cancelButton() const {
    return m_frame ? m_frame->cancelButton() : nullptr;
}

QLabel* LockVerification::reasonLabel() const {
    return m_frame ? m_frame->reasonLabel() : nullptr;
}

QString LockVerification::reasonText(Purpose purpose) {
    return purpose == Purpose::TurnOff ? QStringLiteral("Confirm it's you to turn off the screen lock.")
                                       : QStringLiteral("Confirm it's you to change the lock type.");
}

QString LockVerification::systemReasonText(Purpose purpose) {
    return purpose == Purpose::TurnOff ? QStringLiteral("Authenticate to turn off the screen lock")
                                       : QStringLiteral("Authenticate to change the lock type");
}

LockVerification* LockVerification::start(Purpose purpose, QWidget* window) {
    auto* verification = new LockVerification(purpose, window);
    verification->begin(currentCheck());
    return verification;
}

// The object belongs to the widget passed in, but the cover is laid over that widget's top-level
// window.
LockVerification::LockVerification(Purpose purpose, QWidget* window)
    : QObject(window), m_purpose(purpose), m_window(window ? window->window() : nullptr) {}

LockVerification::~LockVerification() {
    // Gone with its owner while still asking: the cover goes too.
    delete m_cover;
}

void LockVerification::begin(Check check) {
    m_check = check;
    switch (check) {
    case Check::None: {
        // At this point start has not returned, so its caller cannot have connected to finished
        // yet. Posting the result leaves time for that, and the QPointer covers deletion of the
        // object in the meantime.
        QPointer<LockVerification> self(this);
        core::performOnMain([self] {
            if (self)
                self->finish(true);
        });
        return;
    }
    case Check::System:
        askSystem();
        return;
    case Check::Pin:
        askPin();
        return;
    case Check::Pattern:
        askPattern();
        return;
    }
}

void LockVerification::askSystem() {
    QPointer<LockVerification> self(this);
    FaceAuthenticator::shared().authenticate(
        systemReasonText(m_purpose), QStringLiteral("Use Passcode"), QStringLiteral("Cancel"),
        [self](const FaceAuthenticator::Outcome& outcome) {
            if (!self)
                return;
            // An outcome without an error means that authentication succeeded.
            if (!outcome) {
                self->finish(true);
                return;
            }
            // As at launch: when the tries are used up, the stored PIN is the other way in.
            if (outcome->refusal() != AuthenticationError::Refusal::cancelled &&
                !LockSettings::storedPin().isEmpty()) {
                self->askPin();
                return;
            }
            // Reached on a cancel, even when a PIN is stored, and on any other refusal when there
            // is none.
            self->finish(false);
        });
}

void LockVerification::askPin() {
    // Set again although begin has done so, because a hand-over from the system or pattern check
    // also arrives here and check() must name the current one.
    m_check = Check::Pin;
    auto* screen = new PinLoginScreenMac(nullptr, LockScreenUse::Verify);
    m_pinScreen = screen;
    connect(screen, &PinLoginScreenMac::unlocked, this, [this] { finish(true); });
    showScreen(screen);
    // The focus is requested last, once the screen sits in the cover and the cover has been shown.
    screen->pinField()->setFocus(Qt::OtherFocusReason);
}

void LockVerification::askPattern() {
    m_check = Check::Pattern;
    auto* screen = new LoginPatternScreenMac(nullptr, LockScreenUse::Verify);
    m_patternScreen = screen;
    connect(screen, &LoginPatternScreenMac::unlocked, this, [this] { finish(true); });
    connect(screen, &LoginPatternScreenMac::pinFallback, this, [this] {
        // The screen is still in its own handler: replace it once that has returned.
        QPointer<LockVerification> self(this);
        core::performOnMain([self] {
            // A cancel may come between the signal and this turn of the queue. The object can then
            // still be alive awaiting deletion, and asking again would open a new cover, since
            // finish has cleared m_cover.
            if (!self || self->m_finished)
                return;
            if (!LockSettings::storedPin().isEmpty())
                self->askPin();
            else
                self->askPattern(); // no PIN to fall back on: the pattern again (the wait still holds)
        });
    });
    showScreen(screen);
}

void LockVerification::showScreen(QWidget* screen) {
    // Built for the first screen only; a hand-over reuses the same cover, frame and connections.
    if (!m_cover) {
        m_cover = new home::Popover(home::Popover::Kind::Interactive, m_window);
        m_frame = new VerificationFrame(reasonText(m_purpose));
        m_cover->setContent(m_frame, 0);
        connect(m_frame->cancelButton(), &QPushButton::clicked, this, [this] { finish(false); });
        // A click outside or Escape.
        connect(m_cover, &home::Popover::dismissed, this, [this] { finish(false); });
    }
    // Here m_screen is still the outgoing screen, while the caller has already stored the incoming
    // one. From pattern to PIN, m_patternScreen matches and is cleared. From pattern to a fresh
    // pattern, it already holds the new screen, does not match and is kept.
    if (m_screen == m_patternScreen)
        m_patternScreen = nullptr;
    if (m_screen == m_pinScreen)
        m_pinScreen = nullptr;
    m_screen = screen;
    m_frame->setScreen(screen);

    // After a hand-over the cover is already open and keeps its place.
    if (!m_cover->isVisible()) {
        // Over the whole window, inside it.
        if (m_window)
            m_cover->setGeometry(QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size()));
        m_cover->show();
        m_cover->raise();
        m_cover->activateWindow();
    }
}

void LockVerification::finish(bool passed) {
    if (m_finished)
        return;
    // Set before the cover closes, so that a dismissed signal raised by the closing cannot report
    // a second result.
    m_finished = true;
    if (m_cover) {
        m_cover->closeQuietly();
        // The call may come from a button or screen inside the cover, which must return from its
        // handler before it is destroyed.
        m_cover->deleteLater();
        m_cover = nullptr;
    }
    if (!passed)
        core::Log::line(lcLock(), component, QStringLiteral("the lock was not passed; nothing changes"));
    emit finished(passed);
    // Deferred for the same reason: the lambdas that call finish belong to connections of this
    // object and are still running.
    deleteLater();
}

} // namespace tivra::ui::lock

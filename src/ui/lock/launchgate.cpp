/*
 * Decides at the home screen's first show which lock to raise, and handles the outcome of system
 * authentication. The event filter starts `appear` once; after that, changes of
 * `defaultLockScreenShow` and finished loads lead back into the same checks. `request` lets one
 * authentication run at a time and sends its result either to the home screen and the shared state
 * or to one of the two fallback methods. Those choose between the stored PIN, a notice and the end
 * of the application.
 */
#include "ui/lock/launchgate.h"

#include "app/notelibrary.h"
#include "app/relaunch.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "ui/common/popover.h"
#include "ui/home/hometoolbar.h"
#include "ui/home/homeview.h"
#include "ui/lock/faceauthenticator.h"
#include "ui/lock/locksettings.h"
#include "ui/lock/logcategories.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::lock {

using app::NoteLibrary;
using app::StateValue;

namespace {
const QString component = QStringLiteral("LaunchGate");
} // namespace

LaunchGate::LaunchGate(home::HomeView& home) : QObject(&home), m_home(home) {
    home.installEventFilter(this);
    connect(&StateValue::shared(), &StateValue::defaultLockScreenShowChanged, this, [this] {
        // Before the first show there is nothing to do, since `appear` makes this check itself.
        if (m_appeared)
            checkSystemAuthentication();
    });
    connect(&NoteLibrary::shared(), &NoteLibrary::isLoadingChanged, this, [this] {
        // This serves a load still running when the window appeared; `appear` handles one already
        // done. Later loads come here as well, so `takeFirstLaunch` decides each time whether to
        // prompt.
        if (m_appeared && !NoteLibrary::shared().isLoading())
            offerFirstRunPrompt();
    });
}

bool LaunchGate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_home && event->type() == QEvent::Show && !m_appeared) {
        // Set before the call is handed over, so that hiding and showing the window again does not
        // start the gate a second time.
        m_appeared = true;
        // After the window has been shown, as the appearance handlers run.
        QPointer<LaunchGate> self(this);
        core::performOnMain([self] {
            if (self)
                self->appear();
        });
    }
    // The show event is only observed: the base filter returns false, and the home screen still
    // receives it.
    return QObject::eventFilter(watched, event);
}

void LaunchGate::appear() {
    const home::HomeView::LockConfiguration lock = m_home.lockConfiguration();
    StateValue& state = StateValue::shared();
    if (lock.isPinLock)
        state.setLoginPinScreenShow(true);
    if (lock.isPatternLock) {
        state.setLoginPatternScreenShow(true);
        state.setLoginPinScreenShow(true);
    }
    checkSystemAuthentication();
    // The lock is up: from here on the window is locked exactly while it shows.
    m_home.lockGateRan();
    if (!state.library().isLoading())
        offerFirstRunPrompt();
}

void LaunchGate::checkSystemAuthentication() {
    const home::HomeView::LockConfiguration lock = m_home.lockConfiguration();
    if (!lock.lockState)
        return;
    // Two reasons make a request due: a system lock not yet passed in this process, or the flag
    // that asks for the lock screen. The flag counts even when the lock type is not the system
    // one, as long as `lockState` is on.
    const bool due =
        (lock.isDefaultLock && !m_home.isAuthenticated()) || StateValue::shared().defaultLockScreenShow();
    if (due)
        request();
}

void LaunchGate::request() {
    // The flag can change while the password dialog is open; without this a second dialog would be
    // opened over the first.
    if (m_requestOpen)
        return;
    FaceAuthenticator& authenticator = FaceAuthenticator::shared();
    if (!authenticator.canAuthenticate()) {
        m_authenticationResult = QStringLiteral("Biometric authentication is not available");
        systemAuthenticationUnavailable();
        return;
    }
    m_requestOpen = true;
    // The authenticator outlives the home screen, and this object with it, so the completion has
    // to check that the gate still exists.
    QPointer<LaunchGate> self(this);
    authenticator.authenticate(
        QStringLiteral("Authenticate to access your account"), QStringLiteral("Use Passcode"),
        QStringLiteral("Cancel"), [self](const FaceAuthenticator::Outcome& outcome) {
            if (!self)
                return;
            self->m_requestOpen = false;
            if (!outcome) {
                self->m_authenticationResult = QStringLiteral("Authenticated successfully");
                // This must precede clearing the flag. The flag's change signal runs
                // `checkSystemAuthentication` again, and with a system lock still marked as not
                // passed that would open a new request, as `m_requestOpen` is already false.
                self->m_home.setAuthenticated(true);
                StateValue::shared().setDefaultLockScreenShow(false);
                return;
            }
            self->m_home.setAuthenticated(false);
            self->m_authenticationResult =
                QStringLiteral("Authentication failed: ") + outcome->localizedDescription();
            self->systemAuthenticationFailed(*outcome);
        });
}

void LaunchGate::systemAuthenticationFailed(const AuthenticationError& error) {
    // Wrong passwords (or a refusal of the system's own): the stored PIN is the other way in. The
    // user's cancel ends the application, as does a failure with no PIN to fall back on.
    if (error.refusal() != AuthenticationError::Refusal::cancelled && !LockSettings::storedPin().isEmpty()) {
        core::Log::line(lcLock(), component,
                        QStringLiteral("system authentication failed; the PIN lock screen takes over"));
        // The system lock is done with in this process: the PIN lock screen covers the window instead.
        m_home.setSystemAuthenticationAvailable(false);
        StateValue::shared().setLoginPinScreenShow(true);
        return;
    }
    core::Log::line(lcLock(), component,
                    QStringLiteral("system authentication failed; the application ends"));
    // Reached by a cancel even when a PIN is stored, and by any other failure when none is. For
    // example, a third wrong password ends the application only without a PIN.
    app::terminateApplication();
}

void LaunchGate::systemAuthenticationUnavailable() {
    const home::HomeView::LockConfiguration lock = m_home.lockConfiguration();
    if (!lock.isDefaultLock)
        return; // only a request raised in this process; the window stays as it is
    core::Log::line(lcLock(), component, QStringLiteral("system authentication is not available"));
    // From here the system lock counts as unusable, whether the PIN screen takes its place or the
    // notice below is shown.
    m_home.setSystemAuthenticationAvailable(false);
    if (!LockSettings::storedPin().isEmpty()) {
        StateValue::shared().setLoginPinScreenShow(true);
        return;
    }
    // A notice still on display is enough. `m_notice` turns null when the popover is deleted after
    // its dismissal, so a later call can show a new one.
    if (m_notice)
        return;
    auto* notice = new home::Popover(home::Popover::Kind::Interactive, &m_home);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(12);
    auto* text =
        new QLabel(QStringLiteral("The system lock could not be used on this computer, so Tivra Note is not "
                                  "locked. Set up the privacy lock again."),
                   content);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    auto* setUp = new QPushButton(QStringLiteral("Set Up Lock"), content);
    setUp->setAutoDefault(true);
    column->addWidget(text);
    column->addWidget(setUp, 0, Qt::AlignRight);
    notice->setContent(content, 16);
    // The notice is closed before the lock-type chooser is asked for, so the two do not stand over
    // each other.
    connect(setUp, &QPushButton::clicked, this, [this] {
        if (m_notice)
            m_notice->closeQuietly();
        StateValue::shared().setLockTypePopover(true);
    });
    connect(notice, &home::Popover::dismissed, notice, &QObject::deleteLater);
    m_notice = notice;
    notice->showBelow(m_home.toolbar());
    // Given after the notice is shown, so that the keyboard acts on its one button straight away.
    setUp->setFocus(Qt::OtherFocusReason);
}

void LaunchGate::offerFirstRunPrompt() {
    if (LockSettings::takeFirstLaunch())
        StateValue::shared().setAskForPrivacy(true);
}

} // namespace tivra::ui::lock

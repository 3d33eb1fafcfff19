#pragma once

#include "ui/common/popover.h"
#include "ui/lock/authenticationerror.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace tivra::ui::home {
class HomeView;
} // namespace tivra::ui::home

namespace tivra::ui::lock {

/// What the window does about the lock when it first appears, from the configuration the home
/// screen read at creation:
/// - a PIN lock raises the PIN lock screen; a pattern lock the pattern screen above the PIN screen;
/// - a system lock (or `defaultLockScreenShow`, whenever it changes) asks `FaceAuthenticator`:
///   success uncovers the window; the user's cancel ends the application; the dialog takes a few
///   tries at the password, and when they are used up (or the check fails otherwise) the PIN lock
///   screen takes over if a PIN is stored, else the application ends. When the system cannot
///   authenticate, the PIN lock screen takes over if a PIN is stored; otherwise the window opens
///   with a notice that the system lock must be set up again (a first PIN is never set from a
///   lock screen), so that no window is left that can never unlock;
/// - on a new installation, once the first load is done, the first-run prompt is raised.
/// Main thread only; lives as long as the home screen.
class LaunchGate final : public QObject {
    Q_OBJECT
public:
    explicit LaunchGate(home::HomeView& home);

    /// The last outcome of system authentication, in words (never shown).
    const QString& authenticationResult() const { return m_authenticationResult; }
    /// The notice shown when the system lock cannot be used and no PIN is stored (null otherwise).
    home::Popover* unavailableNotice() const { return m_notice; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appear();
    void checkSystemAuthentication();
    void request();
    void systemAuthenticationUnavailable();
    void systemAuthenticationFailed(const AuthenticationError& error);
    void offerFirstRunPrompt();

    home::HomeView& m_home;
    bool m_appeared = false;
    bool m_requestOpen = false;
    QString m_authenticationResult = QStringLiteral("Not Authenticated");
    QPointer<home::Popover> m_notice;
};

} // namespace tivra::ui::lock

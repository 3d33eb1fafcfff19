#pragma once

#include <QObject>
#include <QPointer>

class QLabel;
class QPushButton;
class QWidget;

namespace tivra::ui::home {
class Popover;
}

namespace tivra::ui::lock {

class LoginPatternScreenMac;
class PinLoginScreenMac;
class VerificationFrame;

/// Asks for the lock configured now before the screen lock is turned off or its type changed,
/// with the screens that unlock it:
/// - a PIN lock: the PIN lock screen;
/// - a pattern lock: the pattern lock screen; the third wrong pattern hands over to the PIN lock
///   screen when a PIN is stored (otherwise the pattern is asked for afresh);
/// - the system lock: the password dialog of `FaceAuthenticator`, with its tries; when they are
///   used up the PIN lock screen takes over if a PIN is stored, as at launch.
/// The PIN and pattern screens cover the whole window, under a band with the reason and "Cancel";
/// a click outside or Escape cancels too. Wrong PINs and patterns count towards the wait of
/// `UnlockAttempts` exactly as at the lock screens, and the right one clears the count.
/// `finished` is emitted exactly once, then the object deletes itself. Main thread only.
class LockVerification final : public QObject {
    Q_OBJECT
public:
    /// What is asked for.
    enum class Check {
        None,    ///< nothing: no lock type is configured, or the configured one has nothing it could check
        System,  ///< the account password
        Pin,     ///< the stored PIN
        Pattern, ///< the stored pattern, with the PIN as its fallback
    };
    /// Why the lock is asked for; it decides the words shown.
    enum class Purpose { TurnOff, ChangeType };

    /// The check the lock configured now asks for, from the settings as they are (whether or not
    /// the switch is on: a kept lock type is only changed by whoever can pass it). A lock type
    /// without the secret to compare with, or a system lock the system cannot check, asks for the
    /// stored PIN if there is one and otherwise for nothing: at launch it would not lock either.
    static Check currentCheck();

    /// Starts the check for `purpose` over `window` (its top-level window is covered). With
    /// nothing to check, `finished(true)` follows on the next turn of the main queue.
    static LockVerification* start(Purpose purpose, QWidget* window);

    ~LockVerification() override;

    /// What is being asked for now (the PIN after a hand-over).
    Check check() const { return m_check; }
    /// The cover over the window while a PIN or pattern is asked for (null otherwise).
    home::Popover* cover() const { return m_cover; }
    PinLoginScreenMac* pinScreen() const { return m_pinScreen; }
    LoginPatternScreenMac* patternScreen() const { return m_patternScreen; }
    QPushButton* cancelButton() const;
    QLabel* reasonLabel() const;

    /// The line above the lock screen, and the reason the password dialog gives.
    static QString reasonText(Purpose purpose);
    static QString systemReasonText(Purpose purpose);

signals:
    /// True when the lock was passed; false on cancel or failure.
    void finished(bool passed);

private:
    LockVerification(Purpose purpose, QWidget* window);
    void begin(Check check);
    void askSystem();
    void askPin();
    void askPattern();
    /// Puts `screen` under the band of the reason and "Cancel", opening the cover if needed.
    void showScreen(QWidget* screen);
    void finish(bool passed);

    Purpose m_purpose;
    QPointer<QWidget> m_window;
    Check m_check = Check::None;
    bool m_finished = false;
    QPointer<home::Popover> m_cover;
    QPointer<VerificationFrame> m_frame;
    QWidget* m_screen = nullptr;
    PinLoginScreenMac* m_pinScreen = nullptr;
    LoginPatternScreenMac* m_patternScreen = nullptr;
};

} // namespace tivra::ui::lock

#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QVBoxLayout;

namespace tivra::app {
class Account;
class LocalDataReset;
class StateValue;
} // namespace tivra::app

namespace tivra::ui::home {
class Popover;
}

namespace tivra::ui::lock {
class LockVerification;
}

namespace tivra::ui::settings {

class TextButton;
class ToggleSwitch;

/// The settings panel at the trailing edge of the window: links to the maker's pages, the
/// screen-lock switch, the entry to the lock-type chooser, the cloud account, the appearance, the
/// version, the user identifier and the reset of all local data (which ends with a relaunch).
/// Each opening of the panel reads the settings afresh and takes the keyboard; Escape in it closes
/// it, as the settings button does, and gives the keyboard back to where it was. Turning the lock
/// off and "Edit Screen Lock" first ask for the lock configured now (`LockVerification`); until it
/// is passed the switch stays on and nothing is stored.
class SettingScreen final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacityValue READ opacityValue WRITE setOpacityValue)
public:
    /// How long "You have enabled lock" stays, and how long the reset's fade lasts.
    static constexpr int lockMessageMs = 1000;
    static constexpr int fadeMs = 1000;
    /// How long the reason the Cloud Sync switch stays off is shown.
    static constexpr int cloudMessageMs = 5000;
    /// The Cloud Sync line without a cloud project.
    static inline const QString noProjectStatus = QStringLiteral("No cloud project set up");
    /// What the Cloud Sync switch says when turned on without a cloud project.
    static inline const QString noProjectSwitchMessage =
        QStringLiteral("This copy of Tivra Note has no cloud project set up, so there is nothing to "
                       "sync with. Click Cloud Sync to see how to set one up.");
    /// The site of the maker's pages when the settings name none.
    static inline const QString defaultMakerSite = QStringLiteral("https://tivranote.com");

    /// A panel over `state` and `account`; `relaunch` ends the program and starts it again.
    SettingScreen(app::StateValue& state, app::Account& account, std::function<void()> relaunch,
                  QWidget* parent = nullptr);
    /// The panel of the shared state and account, relaunching the app.
    explicit SettingScreen(QWidget* parent = nullptr);
    ~SettingScreen() override;

    /// The three link targets, built on the `makerSite` setting (ours when absent or not a web address).
    static QUrl aboutUsUrl();
    static QUrl termsAndConditionsUrl();
    static QUrl privacyPolicyUrl();

    /// The screen-lock switch's state (`isLockOn`).
    bool isLockOn() const;
    /// True while "You have enabled lock" is shown.
    bool defaultUnlockMsg() const { return m_defaultUnlockMsg; }
    /// True while the reset question is open.
    bool resetWarning() const { return m_resetWarning; }
    /// The panel's opacity; the reset fades it to 0.
    qreal opacityValue() const;
    void setOpacityValue(qreal value);
    /// The reset once "Ok" was pressed; null before.
    app::LocalDataReset* reset() const { return m_reset; }
    /// The check of the lock under way before it is turned off or changed (null when none is).
    lock::LockVerification* lockVerification() const;

    /// Reads the lock switch, the account and the appearance from the settings again.
    void refresh();

    ToggleSwitch* lockSwitch() const { return m_lockSwitch; }
    TextButton* editScreenLockButton() const { return m_editLock; }
    TextButton* resetButton() const { return m_resetButton; }
    home::Popover* resetPopover() const { return m_resetPopover; }
    home::Popover* lockMessagePopover() const { return m_lockMessage; }
    TextButton* cloudSyncButton() const { return m_cloudButton; }
    TextButton* cloudStatusButton() const { return m_cloudStatus; }
    ToggleSwitch* cloudSyncSwitch() const { return m_cloudSwitch; }
    /// Says why the Cloud Sync switch stayed off (null until first needed).
    home::Popover* cloudMessagePopover() const { return m_cloudMessage; }
    /// The text it shows.
    QString cloudMessageText() const;
    QButtonGroup* appearanceChoices() const { return m_appearance; }
    QLabel* userIdLabel() const { return m_userId; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Takes the keyboard when the panel opens; gives it back when the panel closes with it.
    void openedOrClosed();
    void buildLinks(QVBoxLayout* column);
    void buildSecurity(QVBoxLayout* column);
    void buildCloudSync(QVBoxLayout* column);
    void buildAppearance(QVBoxLayout* column);
    void buildFooter(QVBoxLayout* column);
    void buildResetPopover();
    void lockSwitchChanged(bool on);
    /// Runs `then` once the lock configured now has been passed (at once when there is none).
    void afterLockCheck(bool turnOff, std::function<void()> then);
    void storeLockSwitch(bool on);
    void setDefaultUnlockMsg(bool shown);
    void cloudSwitchChanged(bool on);
    /// Shows under the Cloud Sync switch why it stays off, for `cloudMessageMs`.
    void showCloudMessage(const QString& text);
    void setResetWarning(bool open);
    void confirmReset();
    void openCloudSync();
    void showAccount();
    void applyTheme();

    app::StateValue& m_state;
    app::Account& m_account;
    std::function<void()> m_relaunch;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fade;
    ToggleSwitch* m_lockSwitch = nullptr;
    TextButton* m_editLock = nullptr;
    TextButton* m_resetButton = nullptr;
    TextButton* m_cloudButton = nullptr;
    TextButton* m_cloudStatus = nullptr;
    ToggleSwitch* m_cloudSwitch = nullptr;
    QButtonGroup* m_appearance = nullptr;
    QLabel* m_userId = nullptr;
    home::Popover* m_resetPopover = nullptr;
    home::Popover* m_lockMessage = nullptr;
    home::Popover* m_cloudMessage = nullptr;
    QLabel* m_cloudMessageLabel = nullptr;
    int m_cloudMessageGeneration = 0;
    app::LocalDataReset* m_reset = nullptr;
    QPointer<lock::LockVerification> m_verification;
    bool m_defaultUnlockMsg = false;
    bool m_resetWarning = false;
    int m_lockMessageGeneration = 0;
    QPointer<QWidget> m_focusBefore; // where the keyboard was when the panel opened
};

} // namespace tivra::ui::settings

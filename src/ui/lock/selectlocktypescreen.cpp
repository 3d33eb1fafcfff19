/*
 * Offers the available lock types as buttons and turns a click into `StateValue` flags and
 * `LockSettings` changes. Pattern and PIN lead on to their own set-up popovers, while system
 * authentication needs no further input: it is saved at once and the application is relaunched.
 * The buttons come from `makeChoice`, which leaves the icon's name in a property for `applyTheme`
 * to draw from.
 */
#include "ui/lock/selectlocktypescreen.h"

#include "app/relaunch.h"
#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "core/mainqueue.h"
#include "ui/lock/faceauthenticator.h"
#include "ui/lock/locksettings.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::StateValue;
using app::Theme;

namespace {
/// Room a choice needs besides its icon and text: the padding, the border and the gap after the
/// icon, with a little to spare.
constexpr int choiceTextRoom = 48;
} // namespace

SelectLockTypeScreen::SelectLockTypeScreen(QWidget* parent) : LockSetupFrame(parent) {
    setObjectName(QStringLiteral("SelectLockTypeScreen"));
    addHeading(QStringLiteral("Select Lock Type"),
               QStringLiteral("Choose the lock type that best suits your security needs."));
    // The choice is offered only if authentication is possible when this screen is built; a later
    // change does not add or remove the button.
    if (FaceAuthenticator::shared().canAuthenticate()) {
        m_system = makeChoice(QStringLiteral("Login via a default Settings"), QStringLiteral("thumbIcon"));
        connect(m_system, &QPushButton::clicked, this, &SelectLockTypeScreen::chooseSystemAuthentication);
    }
    m_pattern = makeChoice(QStringLiteral("Login via a Pattern"), QStringLiteral("patternIcon"));
    connect(m_pattern, &QPushButton::clicked, this, &SelectLockTypeScreen::choosePattern);
    m_pin = makeChoice(QStringLiteral("Login via a 6-digit"), QStringLiteral("pinIcon"));
    connect(m_pin, &QPushButton::clicked, this, &SelectLockTypeScreen::choosePin);
    // Comes after the buttons are made, because it gives them their icons and style.
    applyTheme();
}

QPushButton* SelectLockTypeScreen::makeChoice(const QString& text, const QString& image) {
    QPushButton* button = makeButton(text, Theme::font(FontFace::Regular, 14));
    // The name is kept rather than a finished icon, since the image has to be drawn again in the
    // new text colour when the theme changes.
    button->setProperty("lockImage", image);
    button->setIconSize(QSize(20, 20));
    // A fifth of the screen's width, and never less than its icon, text and padding need (the
    // sheet may be as narrow as the window).
    const int needed =
        button->fontMetrics().horizontalAdvance(text) + button->iconSize().width() + choiceTextRoom;
    // On a screen 1440 wide a fifth is 288; a text 250 wide needs 250 + 20 + 48 = 318, so 318 is
    // used.
    button->setMinimumWidth(qMax(qRound(app::ScreenMetrics::width() * 0.2), needed));
    button->setFixedHeight(40);
    form()->addWidget(button, 0, Qt::AlignLeft);
    // The layout already puts its own spacing between two buttons, so only the difference is
    // added: with a spacing of 6, another 9 makes 15.
    form()->addSpacing(15 - form()->spacing());
    return button;
}

void SelectLockTypeScreen::applyTheme() {
    LockSetupFrame::applyTheme();
    const QColor text = Theme::color(ColorAsset::textColorBlack);
    for (QPushButton* button : {m_system, m_pattern, m_pin}) {
        // `m_system` has no button when system authentication is unavailable.
        if (!button)
            continue;
        button->setIcon(QIcon(Theme::pixmap(button->property("lockImage").toString(), QSize(20, 20),
                                            devicePixelRatioF(), text)));
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 12px; color: %1;"
                                             " background: %2; border: 1px solid %3; border-radius: 6px; }"
                                             "QPushButton:focus { border: 2px solid %4; }")
                                  .arg(text.name(), Theme::color(ColorAsset::darkbgcolor).name(),
                                       Theme::color(ColorAsset::gray).name(),
                                       Theme::color(ColorAsset::systemBlue).name()));
    }
}

void SelectLockTypeScreen::chooseSystemAuthentication() {
    StateValue& state = StateValue::shared();
    state.setLoginPinScreenShow(false);
    state.setDefaultLockScreenShow(true);
    // Saved before the relaunch is requested, so that the restarted application can find the
    // choice in the settings.
    LockSettings::saveSystemAuthentication();
    state.setLockTypePopover(false);
    core::performOnMain(&app::relaunchApplication);
}

// Writes nothing to `LockSettings`: picking a pattern here only opens its set-up and closes this
// sheet.
void SelectLockTypeScreen::choosePattern() {
    StateValue& state = StateValue::shared();
    state.setSetPatternScreenPopover(true);
    state.setLockTypePopover(false);
    state.setDefaultLockScreenShow(false);
}

// Unlike `choosePattern`, this changes the stored settings too: the pattern type is cleared as
// part of the click, not when a new PIN is saved.
void SelectLockTypeScreen::choosePin() {
    StateValue& state = StateValue::shared();
    state.setSetPinScreenPopover(true);
    state.setLockTypePopover(false);
    state.setDefaultLockScreenShow(false);
    LockSettings::clearPatternType();
}

} // namespace tivra::ui::lock

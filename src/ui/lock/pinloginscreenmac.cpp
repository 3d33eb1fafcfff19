/*
 * Lays out the PIN lock screen and runs one check at a time: `logIn` reads the stored PIN, hands
 * the entry to `SecretWorker` and deals with the outcome in a callback. `m_busy` and the wait
 * label together decide whether an entry can be submitted, and `updateEntry` applies them to the
 * field and the button. A failure is recorded before the wait is refreshed, and a success clears
 * the count before the screen is lowered or `unlocked` is emitted.
 */
#include "ui/lock/pinloginscreenmac.h"

#include "app/statevalue.h"
#include "app/theme.h"
#include "ui/lock/lockmessagelabel.h"
#include "ui/lock/locksettings.h"
#include "ui/lock/lockwaitlabel.h"
#include "ui/lock/pinfield.h"
#include "ui/lock/secretworker.h"
#include "ui/lock/unlockattempts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::StateValue;
using app::Theme;

namespace {
QLabel* centredLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}
} // namespace

PinLoginScreenMac::PinLoginScreenMac(QWidget* parent, LockScreenUse use)
    : LockScreen(parent, Backdrop::Picture), m_use(use), m_field(new PinField(this)),
      m_invalid(new LockMessageLabel(QStringLiteral("Please enter the correct key"),
                                     Theme::font(FontFace::Regular, 14), this)),
      m_noPin(
          centredLabel(QStringLiteral("No PIN has been set. Restart Tivra Note to draw your pattern again."),
                       Theme::font(FontFace::Regular, 14), this)),
      m_wait(new LockWaitLabel(this)),
      m_logIn(makeButton(QStringLiteral("Log In"), Theme::font(FontFace::Medium, 14))),
      m_change(makeLinkButton(QStringLiteral("Change Passcode"), Theme::font(FontFace::Regular, 12))) {
    setObjectName(QStringLiteral("PinLoginScreenMac"));
    // The message is a single line: a wrapped label in this centred column would be cut.
    m_noPin->setWordWrap(false);

    QLabel* icon = makeAppIcon(100);
    QLabel* title =
        centredLabel(QStringLiteral("Enter your 6-digit PIN"), Theme::font(FontFace::Bold, 40), this);
    title->setContentsMargins(20, 20, 20, 20);
    QLabel* fieldLabel = centredLabel(QStringLiteral("Enter PIN"), Theme::font(FontFace::Regular, 17), this);
    fieldLabel->setBuddy(m_field);
    m_field->setAccessibleName(QStringLiteral("Enter PIN"));

    QVBoxLayout* column = centredColumn();
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(fieldLabel, 0, Qt::AlignHCenter);
    column->addSpacing(5);
    column->addWidget(m_field, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(m_invalid, 0, Qt::AlignHCenter);
    column->addWidget(m_noPin, 0, Qt::AlignHCenter);
    column->addWidget(m_wait, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(m_logIn, 0, Qt::AlignHCenter);
    column->addSpacing(5);
    column->addWidget(m_change, 0, Qt::AlignHCenter);

    // Return in the field still reaches `logIn` while the button is disabled during a check, so
    // `logIn` tests `m_busy` itself instead of relying on the button's state.
    connect(m_logIn, &QPushButton::clicked, this, &PinLoginScreenMac::logIn);
    connect(m_field, &QLineEdit::returnPressed, this, &PinLoginScreenMac::logIn);
    connect(m_wait, &LockWaitLabel::waitingChanged, this, &PinLoginScreenMac::updateEntry);
    // Wrong patterns above, and wrong current PINs of a change, count too: when the pattern
    // screen hands over or the change closes, the wait they earned holds here.
    for (auto changed :
         {&StateValue::loginPatternScreenShowChanged, &StateValue::setPinScreenPopoverChanged}) {
        // The refresh has to come first, because `updateEntry` reads the label's waiting state.
        connect(&StateValue::shared(), changed, this, [this] {
            m_wait->refresh();
            updateEntry();
        });
    }
    connect(m_change, &QPushButton::clicked, this, [] { StateValue::shared().setSetPinScreenPopover(true); });
    // Only raising the screen starts it afresh; the value is tested so that lowering it does not.
    connect(&StateValue::shared(), &StateValue::loginPinScreenShowChanged, this, [this] {
        if (StateValue::shared().loginPinScreenShow())
            reset();
    });
    // The base constructor cannot reach this class's override, so the theme is applied here, once
    // `m_logIn` exists.
    applyTheme();
    reset();
}

// Leaves `m_busy` alone: if a check is still running when the screen is raised again, the button
// stays disabled until that check's callback arrives.
void PinLoginScreenMac::reset() {
    m_field->clear();
    setInvalid(false);
    const bool pinStored = !LockSettings::storedPin().isEmpty();
    m_noPin->setVisible(!pinStored);
    m_change->setVisible(pinStored && m_use == LockScreenUse::Unlock);
    m_wait->refresh();
    updateEntry();
}

// The field depends on the wait alone and the button on the wait and `m_busy`, so during a check
// the user can still type but not submit. Focus is taken only while the screen is visible, so that
// a hidden lock screen does not claim it.
void PinLoginScreenMac::updateEntry() {
    const bool waiting = m_wait->isWaiting();
    m_field->setEnabled(!waiting);
    m_logIn->setEnabled(!waiting && !m_busy);
    if (waiting)
        m_field->clear();
    else if (isVisible())
        m_field->setFocus(Qt::OtherFocusReason);
}

void PinLoginScreenMac::setInvalid(bool shown) {
    m_invalid->setVisible(shown);
}

void PinLoginScreenMac::logIn() {
    // The wait is brought up to date at the moment of the attempt; if it still runs, the entry is
    // neither checked nor counted.
    if (m_busy || m_wait->refresh())
        return;
    // Read now rather than when the screen appeared: a PIN changed above this screen counts at once.
    const QString stored = LockSettings::storedPin();
    const QString entry = m_field->text();
    // With nothing to compare against, the entry is refused without starting a hash and without
    // counting as a failure.
    if (stored.isEmpty()) {
        setInvalid(true);
        return;
    }
    // Set before the work starts, so a second press during the slow hash returns at the top
    // instead of starting another check and perhaps counting a second failure.
    m_busy = true;
    m_logIn->setEnabled(false);
    // `entry` is captured by value because the field stays editable during the check: the upgrade
    // below must protect the text that was verified, not what the field holds by then. Passing
    // `this` as the context drops the callback if the screen is destroyed first.
    SecretWorker::verify(entry, stored, ProtectedSecret::Legacy::SixDigits, this,
                         [this, entry](ProtectedSecret::Verification verification) {
                             // Cleared ahead of both branches, since each calls `updateEntry`,
                             // which would otherwise keep the button disabled.
                             m_busy = false;
                             if (!verification.matches) {
                                 // Counted before the refresh below, so that a wait earned by this
                                 // very failure shows at once.
                                 UnlockAttempts::recordFailure();
                                 setInvalid(true);
                                 m_wait->refresh();
                                 updateEntry();
                                 return;
                             }
                             UnlockAttempts::reset();
                             updateEntry();
                             // The upgrade is a second background hash and does not hold up
                             // unlocking. If the screen is destroyed before it finishes, its
                             // outcome is dropped and the stored form stays as it was, to be
                             // upgraded after a later correct entry.
                             if (verification.needsUpgrade)
                                 SecretWorker::protect(entry, this, &LockSettings::upgradePin);
                             m_field->clear();
                             if (m_use == LockScreenUse::Unlock)
                                 StateValue::shared().setLoginPinScreenShow(false);
                             // Emitted last, after the field is cleared and the screen's state is
                             // settled, so listeners run when nothing is left to do here.
                             emit unlocked();
                         });
}

void PinLoginScreenMac::applyTheme() {
    // Light text on the text colour: readable in both appearances. Disabled, the fill goes halfway
    // to grey: it looks off, and its text stays readable (grey itself is too light for white text).
    const QColor fill = Theme::color(ColorAsset::textColorBlack);
    const QColor grey = Theme::color(ColorAsset::gray);
    // Each channel is the midpoint, rounded down: a fill of 20 and a grey of 145 give 82.
    const QColor disabledFill((fill.red() + grey.red()) / 2, (fill.green() + grey.green()) / 2,
                              (fill.blue() + grey.blue()) / 2);
    m_logIn->setStyleSheet(filledButtonStyle(Theme::color(ColorAsset::darkbgcolor), fill,
                                             QStringLiteral("10px 110px"),
                                             Theme::color(ColorAsset::systemBlue), disabledFill));
}

} // namespace tivra::ui::lock

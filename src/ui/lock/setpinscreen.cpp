/*
 * Builds the PIN form and decides what "Confirm" does from whether a PIN was stored when the
 * screen was made. confirm() checks the lengths first; a first set-up then compares the two
 * entries and calls savePin(), while a change goes through checkCurrentPin(), which calls
 * savePin() only if the current PIN matches and the new entries agree. Refusals set flags that
 * updateMessages() turns into visible labels. Both SecretWorker calls answer through callbacks,
 * and setBusy() keeps a second confirm out until they do.
 */
#include "ui/lock/setpinscreen.h"

#include "app/relaunch.h"
#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "core/mainqueue.h"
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

SetPinScreen::SetPinScreen(QWidget* parent)
    : LockSetupFrame(parent), m_currentPassword(LockSettings::storedPin()) {
    setObjectName(QStringLiteral("SetPinScreen"));
    addHeading(QStringLiteral("Set 6-digit PIN"), QStringLiteral("Create a secure password for your notes."));
    // m_current exists exactly when m_currentPassword is not empty. checkCurrentPin() uses the
    // field without a null test and relies on this.
    if (!m_currentPassword.isEmpty())
        m_current = addField(QStringLiteral("Current 6-digit PIN"));
    m_password = addField(QStringLiteral("Enter 6-digit PIN"));
    m_confirm = addField(QStringLiteral("Confirm 6-digit PIN"));

    m_setMessage = makeLabel(QStringLiteral("Confirm password should be same"), 12);
    m_resetMessage =
        makeLabel(QStringLiteral("Your current password is incorrect or Confirm password is not same."), 12);
    m_lengthMessage = makeLabel(QStringLiteral("PIN must be 6-digit"), 12);
    for (QLabel* message : {m_setMessage, m_resetMessage, m_lengthMessage}) {
        // applyTheme() finds these labels by this name, so a message without it would not turn
        // red.
        message->setObjectName(QStringLiteral("LockErrorMessage"));
        form()->addWidget(message);
    }
    // The current PIN asked by a change is guessed no faster than at the lock screen.
    m_wait = new LockWaitLabel(this);
    form()->addWidget(m_wait, 0, Qt::AlignLeft);

    m_confirmButton = makeButton(QStringLiteral("Confirm"), Theme::font(FontFace::Medium, 14));
    form()->addSpacing(12);
    form()->addWidget(m_confirmButton, 0, Qt::AlignLeft);
    connect(m_confirmButton, &QPushButton::clicked, this, &SetPinScreen::confirm);

    for (PinField* field : {m_current, m_password, m_confirm}) {
        if (!field)
            continue;
        connect(field, &QLineEdit::textChanged, this, &SetPinScreen::updateMessages);
        connect(field, &QLineEdit::returnPressed, this, &SetPinScreen::confirm);
    }
    applyTheme();
    // Hides the three messages at the start, as all their flags are still false; otherwise they
    // would appear together with the screen.
    updateMessages();
}

// The order of the calls gives the order of the fields in the form and, by Qt's default, of the
// Tab key.
PinField* SetPinScreen::addField(const QString& label) {
    QLabel* title = makeLabel(label, 14);
    title->setObjectName(QStringLiteral("LockFieldLabel"));
    auto* field = new PinField(this);
    field->setAccessibleName(label);
    title->setBuddy(field);
    form()->addWidget(title);
    form()->addWidget(field);
    form()->addSpacing(6);
    return field;
}

void SetPinScreen::updateMessages() {
    const QString confirmation = m_confirm->text();
    // Once m_setMsg is set, this message follows the typing: it hides while the confirmation is
    // shorter than the limit or equals the new PIN, and returns when a full entry differs. The
    // other two messages depend on their flags alone.
    m_setMessage->setVisible(m_setMsg && confirmation.size() >= PinField::limit &&
                             confirmation != m_password->text());
    m_resetMessage->setVisible(m_resetMsg);
    m_lengthMessage->setVisible(m_showSixDigitValidationMsg);
}

// Disabling the button is not enough by itself: Return in a field calls confirm() directly, which
// is why confirm() tests m_busy too.
void SetPinScreen::setBusy(bool busy) {
    m_busy = busy;
    m_confirmButton->setEnabled(!busy);
}

void SetPinScreen::confirm() {
    if (m_busy)
        return;
    // Tested before the current PIN is looked at, so a new PIN that is too short never costs an
    // unlock attempt.
    if (m_confirm->text().size() < PinField::limit || m_password->text().size() < PinField::limit) {
        m_showSixDigitValidationMsg = true;
        m_resetMsg = false;
        updateMessages();
        return;
    }
    // During a wait the press ends here, before the current PIN is verified, so the entry gets no
    // answer and is not counted. A first set-up has no PIN to guess and skips this.
    if (!m_currentPassword.isEmpty() && m_wait->refresh())
        return;
    if (m_currentPassword.isEmpty()) {
        if (m_confirm->text() != m_password->text()) {
            m_setMsg = true;
            m_showSixDigitValidationMsg = false;
            updateMessages();
            return;
        }
        // The popover stays until the relaunch ends this process.
        savePin([] { core::performOnMain(&app::relaunchApplication); });
        return;
    }
    checkCurrentPin();
}

void SetPinScreen::savePin(std::function<void()> then) {
    setBusy(true);
    // The text is read in the same call as the comparison that led here, so the PIN stored is the
    // one compared, even if the fields were edited while the current PIN was being checked.
    SecretWorker::protect(m_password->text(), this,
                          [this, then = std::move(then)](const QString& protectedPin) {
                              setBusy(false);
                              if (protectedPin.isEmpty())
                                  return;
                              // Stored before `then` runs, because in the first set-up `then`
                              // leads to the relaunch. On an empty result neither happens and the
                              // fields keep their text.
                              LockSettings::savePin(protectedPin);
                              then();
                          });
}

void SetPinScreen::checkCurrentPin() {
    setBusy(true);
    SecretWorker::verify(m_current->text(), m_currentPassword, ProtectedSecret::Legacy::SixDigits, this,
                         [this](ProtectedSecret::Verification verification) {
                             // Cleared before anything else: savePin() below sets it again, and
                             // clearing it afterwards would enable the button while the new PIN is
                             // still being protected.
                             setBusy(false);
                             if (verification.matches) {
                                 UnlockAttempts::reset();
                             } else {
                                 // Recorded before the refresh, so that the label can pick up the
                                 // wait this failure starts, such as 30 seconds for the fifth one.
                                 UnlockAttempts::recordFailure();
                                 m_wait->refresh();
                             }
                             // One message serves both causes. If only the new entries differ, the
                             // current PIN was right and the count has already been cleared.
                             if (!verification.matches || m_confirm->text() != m_password->text()) {
                                 m_resetMsg = true;
                                 m_showSixDigitValidationMsg = false;
                                 updateMessages();
                                 return;
                             }
                             savePin([] { StateValue::shared().setSetPinScreenPopover(false); });
                         });
}

void SetPinScreen::applyTheme() {
    LockSetupFrame::applyTheme();
    for (QLabel* message : findChildren<QLabel*>(QStringLiteral("LockErrorMessage"))) {
        QPalette palette = message->palette();
        palette.setColor(QPalette::WindowText, Theme::color(ColorAsset::systemRed));
        message->setPalette(palette);
    }
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("LockFieldLabel"))) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Theme::color(ColorAsset::gray));
        label->setPalette(palette);
    }
    // The side padding is 8.3% of the reported width: 120 pixels for a width of 1440.
    m_confirmButton->setStyleSheet(
        filledButtonStyle(Qt::white, Theme::color(ColorAsset::gradientDarkBlue),
                          QStringLiteral("10px %1px").arg(qRound(app::ScreenMetrics::width() * 0.083)),
                          Theme::color(ColorAsset::gradientLightBlue), Theme::color(ColorAsset::gray)));
}

} // namespace tivra::ui::lock

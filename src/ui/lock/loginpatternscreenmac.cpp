/*
 * Runs the pattern lock. A finished drag reaches check(), which hands the dots and the stored
 * pattern to SecretWorker and gets the verdict in a callback. A match resets the shared attempt
 * count, leaves and emits unlocked(); a mismatch goes to wrongPattern(), which counts it and may
 * hand over to the PIN. Whether the grid takes input depends on the wait and on m_busy together,
 * so updateEntry() has to run after either changes.
 */
#include "ui/lock/loginpatternscreenmac.h"

#include "app/statevalue.h"
#include "app/theme.h"
#include "ui/lock/lockmessagelabel.h"
#include "ui/lock/locksettings.h"
#include "ui/lock/lockwaitlabel.h"
#include "ui/lock/patterngridview.h"
#include "ui/lock/secretworker.h"
#include "ui/lock/unlockattempts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::lock {

using app::FontFace;
using app::StateValue;
using app::Theme;

namespace {
// Compared with `>`: counts 1 and 2 show the message, and 3 > 2 hands over to the PIN.
constexpr int allowedWrongPatterns = 2;
const QString invalidText = QStringLiteral("Invalid Password");
} // namespace

LoginPatternScreenMac::LoginPatternScreenMac(QWidget* parent, LockScreenUse use)
    : LockScreen(parent, Backdrop::Picture), m_use(use),
      m_grid(new PatternGridView(PatternGridView::Style::Login, this)),
      m_instruction(new QLabel(QStringLiteral("Draw your pattern"), this)),
      m_message(new LockMessageLabel(invalidText, Theme::font(FontFace::Medium, 15), this)),
      m_wait(new LockWaitLabel(this)),
      m_usePin(makeLinkButton(QStringLiteral("Use PIN instead"), Theme::font(FontFace::Medium, 14), 4)) {
    setObjectName(QStringLiteral("LoginPatternScreenMac"));
    QLabel* icon = makeAppIcon(60);
    m_instruction->setFont(Theme::font(FontFace::Medium, 20));
    m_instruction->setAlignment(Qt::AlignCenter);
    // The message comes and goes without moving the grid under the pointer.
    m_message->ensurePolished();
    // Measured after polishing, so that style sheet settings count, and before the message is
    // emptied below.
    m_message->setMinimumHeight(m_message->sizeHint().height());
    QSizePolicy keepRoom = m_message->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_message->setSizePolicy(keepRoom);
    m_message->showMessage(QString());
    m_usePin->setAccessibleName(QStringLiteral("Use PIN instead"));

    QVBoxLayout* column = centredColumn(30);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // The instruction sits close to the grid it belongs to.
    auto* drawing = new QVBoxLayout;
    drawing->setSpacing(16);
    drawing->addWidget(m_instruction, 0, Qt::AlignHCenter);
    drawing->addWidget(m_grid, 0, Qt::AlignHCenter);
    column->addLayout(drawing);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    column->addWidget(m_wait, 0, Qt::AlignHCenter);
    column->addWidget(m_usePin, 0, Qt::AlignHCenter);

    connect(m_grid, &PatternGridView::dragChanged, this, [this] { m_message->showMessage(QString()); });
    // Reopens the grid when the countdown runs out with nobody touching the screen: the label's
    // own timer raises the signal then.
    connect(m_wait, &LockWaitLabel::waitingChanged, this, &LoginPatternScreenMac::updateEntry);
    connect(m_grid, &PatternGridView::dragEnded, this, &LoginPatternScreenMac::check);
    connect(m_usePin, &QPushButton::clicked, this, &LoginPatternScreenMac::usePin);
    StateValue& state = StateValue::shared();
    connect(&state, &StateValue::loginPatternScreenShowChanged, this, [this] {
        if (StateValue::shared().loginPatternScreenShow())
            reset();
    });
    // A fallback PIN saved while the screen is up (right after the pattern) is offered at once.
    connect(&state, &StateValue::setPinScreenPopoverChanged, this, &LoginPatternScreenMac::updatePinChoice);
    updatePinChoice();
    // The wait label refreshed itself in its constructor, before waitingChanged was connected, so
    // a wait that was already running is picked up here.
    updateEntry();
}

QLabel* LoginPatternScreenMac::wrongPatternMessage() const {
    return m_message;
}

// Starts a fresh showing. Only this screen's count returns to zero; the wait of UnlockAttempts is
// read again, not cleared, so reopening the screen does not shorten it. m_busy is left alone: a
// check still under way keeps the grid off until its callback.
void LoginPatternScreenMac::reset() {
    m_attemptCount = 0;
    m_message->showMessage(QString());
    m_grid->clear();
    m_wait->refresh();
    updatePinChoice();
    updateEntry();
}

void LoginPatternScreenMac::updatePinChoice() {
    m_usePin->setVisible(!LockSettings::storedPin().isEmpty());
}

void LoginPatternScreenMac::usePin() {
    leave(true);
    emit pinFallback();
}

void LoginPatternScreenMac::leave(bool toPin) {
    m_message->showMessage(QString());
    m_grid->clear();
    // When verifying, the shared screen flags stay untouched and the owner acts on the signals
    // alone.
    if (m_use != LockScreenUse::Unlock)
        return;
    StateValue& state = StateValue::shared();
    // The PIN lock screen lies beneath: raised first, so that the window is never uncovered.
    if (toPin)
        state.setLoginPinScreenShow(true);
    state.setLoginPatternScreenShow(false);
    if (!toPin)
        state.setLoginPinScreenShow(false);
}

void LoginPatternScreenMac::updateEntry() {
    const bool waiting = m_wait->isWaiting();
    m_grid->setWaiting(waiting);
    m_grid->setEnabled(!waiting && !m_busy);
}

void LoginPatternScreenMac::check() {
    if (m_busy)
        return;
    // Reads the time left anew, since isWaiting() only repeats the answer of the last refresh.
    if (m_wait->refresh()) {
        m_grid->clear();
        return;
    }
    const QList<int> dots = m_grid->selectedDots();
    const QString stored = LockSettings::storedPattern();
    if (stored.isEmpty()) {
        wrongPattern();
        return;
    }
    // Set before the worker starts and cleared first in its callback, so that the updateEntry()
    // calls there can enable the grid again.
    m_busy = true;
    m_grid->setEnabled(false);
    SecretWorker::verifyPattern(
        dots, m_grid->side(), stored, this, [this, dots](ProtectedSecret::Verification verification) {
            m_busy = false;
            if (!verification.matches) {
                wrongPattern();
                return;
            }
            UnlockAttempts::reset();
            updateEntry();
            // Only now are the drawn dots known to be right, so an outdated stored form can be
            // rewritten from them without asking the user again.
            if (verification.needsUpgrade)
                SecretWorker::protectPattern(dots, this, &LockSettings::upgradePattern);
            // Leaves before signalling, so that listeners of unlocked() find the screen flags
            // already lowered.
            leave(false);
            emit unlocked();
        });
}

// Raises two counts: m_attemptCount decides when this showing gives way to the PIN, the one in
// UnlockAttempts decides on the wait. The failure is recorded before refresh(), so that a wait it
// starts shows at once and updateEntry() sees it.
void LoginPatternScreenMac::wrongPattern() {
    ++m_attemptCount;
    UnlockAttempts::recordFailure();
    m_wait->refresh();
    updateEntry();
    if (m_attemptCount > allowedWrongPatterns) {
        leave(true);
        emit pinFallback();
        return;
    }
    m_message->showMessage(invalidText);
    m_grid->clear();
}

} // namespace tivra::ui::lock

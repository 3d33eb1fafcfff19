#include "ui/lock/loginpatternscreenmac.h"

#include "app/statevalue.h"
#include "app/theme.h"
#include "ui/lock/locksettings.h"
#include "ui/lock/lockwaitlabel.h"
#include "ui/lock/patterngeometry.h"
#include "ui/lock/patterngridview.h"
#include "ui/lock/secretworker.h"
#include "ui/lock/unlockattempts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::StateValue;
using app::Theme;

namespace {
constexpr int allowedWrongPatterns = 2;
const QString invalidText = QStringLiteral("Invalid Password");
} // namespace

LoginPatternScreenMac::LoginPatternScreenMac(QWidget* parent, LockScreenUse use)
    : ActivationBackground(parent), m_use(use),
      m_grid(new PatternGridView(PatternGridView::Style::Login, this)), m_message(new QLabel(this)),
      m_wait(new LockWaitLabel(this)) {
    setObjectName(QStringLiteral("LoginPatternScreenMac"));
    auto* icon = new QLabel(this);
    icon->setPixmap(Theme::pixmap(QStringLiteral("iconappwithmodespng"), QSize(60, 60), devicePixelRatioF()));
    m_message->setFont(Theme::font(FontFace::Medium, 14));
    m_message->setAlignment(Qt::AlignCenter);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(30);
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(m_grid, 0, Qt::AlignHCenter);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    column->addWidget(m_wait, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(m_grid, &PatternGridView::dragChanged, this, [this] { m_message->clear(); });
    connect(m_wait, &LockWaitLabel::waitingChanged, this, &LoginPatternScreenMac::updateEntry);
    connect(m_grid, &PatternGridView::dragEnded, this, &LoginPatternScreenMac::check);
    connect(&StateValue::shared(), &StateValue::loginPatternScreenShowChanged, this, [this] {
        if (StateValue::shared().loginPatternScreenShow())
            reset();
    });
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &LoginPatternScreenMac::applyTheme);
    applyTheme();
    updateEntry();
}

void LoginPatternScreenMac::reset() {
    m_attemptCount = 0;
    m_message->clear();
    m_grid->clear();
    m_wait->refresh();
    updateEntry();
}

void LoginPatternScreenMac::updateEntry() {
    const bool waiting = m_wait->isWaiting();
    if (waiting)
        m_grid->clear();
    m_grid->setEnabled(!waiting && !m_busy);
}

void LoginPatternScreenMac::check() {
    if (m_busy)
        return;
    if (m_wait->refresh()) {
        m_grid->clear();
        return;
    }
    const QString text = PatternGeometry::patternText(m_grid->selectedPoints());
    const QString stored = LockSettings::storedPattern();
    if (stored.isEmpty()) {
        wrongPattern();
        return;
    }
    m_busy = true;
    m_grid->setEnabled(false);
    SecretWorker::verify(text, stored, ProtectedSecret::Legacy::PatternText, this,
                         [this, text](ProtectedSecret::Verification verification) {
                             m_busy = false;
                             if (!verification.matches) {
                                 wrongPattern();
                                 return;
                             }
                             UnlockAttempts::reset();
                             updateEntry();
                             if (verification.needsUpgrade)
                                 SecretWorker::protect(text, this, &LockSettings::upgradePattern);
                             m_message->clear();
                             m_grid->clear();
                             if (m_use == LockScreenUse::Unlock) {
                                 StateValue& state = StateValue::shared();
                                 state.setLoginPatternScreenShow(false);
                                 state.setLoginPinScreenShow(false);
                             }
                             emit unlocked();
                         });
}

void LoginPatternScreenMac::wrongPattern() {
    ++m_attemptCount;
    UnlockAttempts::recordFailure();
    m_wait->refresh();
    updateEntry();
    if (m_attemptCount > allowedWrongPatterns) {
        m_message->clear();
        m_grid->clear();
        if (m_use == LockScreenUse::Unlock) {
            StateValue& state = StateValue::shared();
            state.setLoginPatternScreenShow(false);
            state.setLoginPinScreenShow(true);
        }
        emit pinFallback();
        return;
    }
    m_message->setText(invalidText);
    m_grid->clear();
}

void LoginPatternScreenMac::applyTheme() {
    QPalette red = m_message->palette();
    red.setColor(QPalette::WindowText, Theme::color(ColorAsset::systemRed));
    m_message->setPalette(red);
}

} // namespace tivra::ui::lock

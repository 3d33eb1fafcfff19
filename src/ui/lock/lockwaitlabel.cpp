#include "ui/lock/lockwaitlabel.h"

#include "app/theme.h"
#include "ui/lock/unlockattempts.h"

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

namespace {
/// Often enough that the seconds shown never lag by more than a fraction of one.
constexpr int tickMs = 250;
} // namespace

LockWaitLabel::LockWaitLabel(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("LockWaitLabel"));
    setFont(Theme::font(FontFace::Medium, 15));
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setAccessibleName(QStringLiteral("Wait before trying again"));
    m_tick.setInterval(tickMs);
    connect(&m_tick, &QTimer::timeout, this, &LockWaitLabel::refresh);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &LockWaitLabel::applyTheme);
    applyTheme();
    hide();
    refresh();
}

bool LockWaitLabel::refresh() {
    const qint64 left = UnlockAttempts::remainingMs();
    const bool waiting = left > 0;
    if (waiting) {
        setText(UnlockAttempts::waitText(left));
        if (!m_tick.isActive())
            m_tick.start();
    } else {
        m_tick.stop();
        clear();
    }
    setVisible(waiting);
    if (waiting != m_waiting) {
        m_waiting = waiting;
        emit waitingChanged(waiting);
    }
    return waiting;
}

void LockWaitLabel::applyTheme() {
    // Light text on the text colour (dark text on light in the dark appearance): readable over
    // the lock screens' background in both.
    setStyleSheet(QStringLiteral("QLabel#LockWaitLabel { color: %1; background: %2; border-radius: 6px;"
                                 " padding: 8px 14px; }")
                      .arg(Theme::color(ColorAsset::darkbgcolor).name(),
                           Theme::color(ColorAsset::textColorBlack).name()));
}

} // namespace tivra::ui::lock

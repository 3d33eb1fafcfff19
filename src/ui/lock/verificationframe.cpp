/*
 * Stacks a band with the reason and "Cancel" above a scroll area that takes the remaining height
 * and holds one lock screen at a time. The constructor builds both and colours the band;
 * setScreen() can then be called repeatedly, each call replacing the screen before it. Nothing is
 * connected to "Cancel" here: users of the frame reach it through cancelButton().
 */
#include "ui/lock/verificationframe.h"

#include "app/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

VerificationFrame::VerificationFrame(const QString& reason, QWidget* parent)
    : LockScreen(parent), m_band(new QWidget(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_band->setObjectName(QStringLiteral("LockVerificationBand"));
    // A plain child widget does not paint its palette's Window colour by itself; without this the
    // band's blue would not show.
    m_band->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(m_band);
    row->setContentsMargins(20, 12, 20, 12);
    m_reason = new QLabel(reason, m_band);
    m_reason->setFont(Theme::font(FontFace::Medium, 17));
    m_reason->setObjectName(QStringLiteral("LockVerificationReason"));
    m_reason->setWordWrap(true);
    m_cancel = makeButton(QStringLiteral("Cancel"), Theme::font(FontFace::Medium, 14));
    m_cancel->setParent(m_band);
    m_cancel->setObjectName(QStringLiteral("LockVerificationCancel"));
    m_cancel->setAutoDefault(false);
    row->addWidget(m_reason, 1);
    row->addWidget(m_cancel);
    column->addWidget(m_band);
    // A lock screen needs more height than the smallest window has: there it scrolls, and the
    // cover stays inside the window.
    m_screenArea = new QScrollArea(this);
    // The screen grows to fill the area and scrolls only when the area is lower than its minimum
    // height.
    m_screenArea->setWidgetResizable(true);
    m_screenArea->setFrameShape(QFrame::NoFrame);
    m_screenArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_screenArea, 1);
    applyTheme();
}

void VerificationFrame::setScreen(QWidget* screen) {
    // takeWidget() hands ownership back, so the old screen must be deleted here. deleteLater()
    // lets a handler of that screen finish if it led to this call. The first call finds no screen
    // and skips this.
    if (QWidget* shown = m_screenArea->takeWidget()) {
        shown->hide();
        shown->deleteLater();
    }
    m_screenArea->setWidget(screen);
    // A widget put into a scroll area that is already visible stays hidden until it is shown
    // explicitly.
    screen->show();
}

void VerificationFrame::applyTheme() {
    // White on the dark end of the brand gradient: readable in both appearances.
    QPalette band = m_band->palette();
    band.setColor(QPalette::Window, Theme::color(ColorAsset::gradientDarkBlue));
    // The reason label is given no palette of its own and inherits this white from the band.
    band.setColor(QPalette::WindowText, Qt::white);
    m_band->setPalette(band);
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent;"
                       " border: 1px solid white; border-radius: 6px; padding: 6px 18px; }"
                       "QPushButton:focus { border: 2px solid white; }"));
}

} // namespace tivra::ui::lock

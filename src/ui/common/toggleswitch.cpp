/*
 * Paints a two-state switch whose state is the base class's checked flag; no copy is kept here.
 * Colours are fetched at each paint, so an appearance change only has to request a repaint.
 */
#include "ui/common/toggleswitch.h"

#include "app/theme.h"

#include <QPainter>

namespace tivra::ui::settings {

namespace ColorAsset = app::ColorAsset;
using app::Theme;

ToggleSwitch::ToggleSwitch(const QString& tint, const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent), m_tint(tint) {
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize ToggleSwitch::sizeHint() const {
    return QSize(40, 24);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? Theme::color(m_tint) : Theme::color(ColorAsset::gray);
    if (!isChecked())
        fill.setAlphaF(0.45);
    // Scales the alpha already set instead of replacing it, so off and disabled still differ from
    // on and disabled: 0.45 becomes 0.225.
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5);
    painter.setPen(hasFocus() ? QPen(Theme::color(ColorAsset::systemBlue), 1.5) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // At the hinted 40 by 24 the track runs from 1 to 39 and the knob is 18 wide, so it starts at
    // 3 when off and at 19 when on, 2 from either end.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace tivra::ui::settings

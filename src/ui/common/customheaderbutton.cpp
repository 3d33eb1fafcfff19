/*
 * Draws and runs a flat icon button. Hover, press, focus and enabled state are read at paint time,
 * so a change of state or theme needs nothing more than a repaint. A click reaches the stored
 * action through the base class's clicked signal, which keyboard activation raises as well.
 */
#include "ui/common/customheaderbutton.h"

#include "app/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::Theme;

CustomHeaderButton::CustomHeaderButton(const QString& iconImage, const QString& label,
                                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_iconImage(iconImage), m_action(std::move(action)) {
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An empty action is allowed and makes the click do nothing; calling an empty std::function
    // would throw.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    // update() has several overloads, so the one without arguments must be picked explicitly.
    connect(&Theme::shared(), &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void CustomHeaderButton::setIconImage(const QString& iconImage) {
    if (m_iconImage == iconImage)
        return;
    m_iconImage = iconImage;
    update();
}

QSize CustomHeaderButton::sizeHint() const {
    // A little room around the icon frame for the hover and focus marks.
    return QSize(iconSize + 10, iconSize + 10);
}

QRect CustomHeaderButton::iconRect() const {
    return QRect((width() - iconSize) / 2, (height() - iconSize) / 2, iconSize, iconSize);
}

void CustomHeaderButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown() || hasFocus()) {
        QColor fill = Theme::color(ColorAsset::gray);
        // A press uses the stronger fill, even while the button is also hovered or focused.
        fill.setAlphaF(isDown() ? 0.35 : 0.2);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        painter.fillPath(shape, fill);
        if (hasFocus()) {
            painter.setPen(QPen(Theme::color(ColorAsset::systemBlue), 1.5));
            painter.drawPath(shape);
        }
    }
    QColor tint = Theme::color(ColorAsset::textColorBlack);
    if (!isEnabled())
        tint.setAlphaF(0.35);
    // Passing the device pixel ratio lets the pixmap match the screen's real resolution.
    const QPixmap image = Theme::pixmap(m_iconImage, QSize(iconSize, iconSize), devicePixelRatioF(), tint);
    painter.drawPixmap(iconRect(), image);
}

void CustomHeaderButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CustomHeaderButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tivra::ui::home

/*
 * Paints a button as one line of text and leaves clicks and keys to the base class. The colour is
 * looked up by name at each paint, so an appearance change needs only a repaint.
 */
#include "ui/common/textbutton.h"

#include "app/theme.h"

#include <QPainter>

namespace tivra::ui::settings {

using app::Theme;

TextButton::TextButton(const QString& text, const QFont& font, const QString& colorName, QWidget* parent)
    : QAbstractButton(parent), m_colorName(colorName) {
    setText(text);
    setFont(font);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize TextButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 2, metrics.height() + 2);
}

QSize TextButton::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // Room for the ellipsis alone, so a layout may squeeze the button below its text; painting
    // then elides it.
    return QSize(metrics.horizontalAdvance(QStringLiteral("…")) + 2, metrics.height() + 2);
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = Theme::color(m_colorName);
    if (!isEnabled() || isDown())
        color.setAlphaF(0.6);
    painter.setPen(color);
    // Leaves out the one-pixel inset on each side, which the size hints add as 2, so text at its
    // hinted width is not cut.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width() - 2);
    painter.drawText(rect().adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     shown);
    if (hasFocus()) {
        painter.setPen(QPen(Theme::color(app::ColorAsset::systemBlue), 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace tivra::ui::settings

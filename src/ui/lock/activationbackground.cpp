/*
 * Paints one picture over a whole widget, stretched to its size and cut to rounded corners when
 * the radius is above zero.
 */
#include "ui/lock/activationbackground.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace tivra::ui::lock {

ActivationBackground::ActivationBackground(QWidget* parent, qreal cornerRadius)
    : QWidget(parent), m_cornerRadius(cornerRadius) {
    QPalette palette = this->palette();
    // Child widgets inherit this palette, so labels placed on the picture get white text.
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
}

void ActivationBackground::paintEvent(QPaintEvent*) {
    paintPicture(this, m_cornerRadius);
}

void ActivationBackground::paintPicture(QWidget* widget, qreal cornerRadius) {
    // Static, so the picture is loaded on the first paint and reused by later ones.
    static QSvgRenderer renderer(QStringLiteral(":/icons/ActivationScreenBg.svg"));
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    if (cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(widget->rect()), cornerRadius, cornerRadius);
        painter.setClipPath(clip);
    }
    renderer.render(&painter, QRectF(widget->rect()));
}

} // namespace tivra::ui::lock

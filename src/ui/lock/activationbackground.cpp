#include "ui/lock/activationbackground.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace tivra::ui::lock {

ActivationBackground::ActivationBackground(QWidget* parent, qreal cornerRadius)
    : QWidget(parent), m_cornerRadius(cornerRadius) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
}

void ActivationBackground::paintEvent(QPaintEvent*) {
    static QSvgRenderer renderer(QStringLiteral(":/icons/ActivationScreenBg.svg"));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    renderer.render(&painter, QRectF(rect()));
}

} // namespace tivra::ui::lock

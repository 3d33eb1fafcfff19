#include "ui/lock/patterngridview.h"

#include "app/screenmetrics.h"
#include "app/theme.h"
#include "ui/lock/patterngeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tivra::ui::lock {

namespace {
const QColor selectedColor(0xFF, 0x95, 0x00); // orange
constexpr qreal lineWidth = 2;
} // namespace

PatternGridView::PatternGridView(Style style, QWidget* parent)
    : QWidget(parent), m_style(style), m_side(PatternGeometry::side(app::ScreenMetrics::height())) {
    setObjectName(QStringLiteral("PatternGrid"));
    const int pixels = int(std::ceil(m_side));
    setFixedSize(pixels, pixels);
    setCursor(Qt::CrossCursor);
    connect(&app::Theme::shared(), &app::Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void PatternGridView::clear() {
    m_selected.clear();
    update();
}

void PatternGridView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor idle =
        m_style == Style::Login ? QColor(Qt::white) : app::Theme::color(app::ColorAsset::gray);
    const double diameter = PatternGeometry::nodeRadius;
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < PatternGeometry::gridSize; ++row) {
        for (int column = 0; column < PatternGeometry::gridSize; ++column) {
            const QPointF dot = PatternGeometry::center(row, column, m_side);
            painter.setBrush(PatternGeometry::contains(m_selected, dot) ? selectedColor : idle);
            painter.drawEllipse(dot, diameter / 2, diameter / 2);
        }
    }
    if (!m_selected.isEmpty()) {
        QPainterPath path(m_selected.first());
        for (qsizetype i = 1; i < m_selected.size(); ++i)
            path.lineTo(m_selected[i]);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(selectedColor, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
}

void PatternGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position();
}

void PatternGridView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return;
    const QPointF at = event->position();
    if (!m_dragging) {
        if (std::hypot(at.x() - m_pressAt.x(), at.y() - m_pressAt.y()) < minimumDragDistance)
            return;
        m_dragging = true;
    }
    if (const auto dot = PatternGeometry::hitTest(at, m_side);
        dot && !PatternGeometry::contains(m_selected, *dot)) {
        m_selected.append(*dot);
        update();
    }
    emit dragChanged();
}

void PatternGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        emit dragEnded();
    }
}

} // namespace tivra::ui::lock

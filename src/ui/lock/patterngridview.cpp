/*
 * Collects a drag into an ordered list of dots and paints it. A press only arms the grid, a move
 * past the threshold turns it into a drag that adds dots, and the release ends it; m_pressed and
 * m_dragging carry this from event to event. The selection outlives dragEnded(), so that the
 * listener can read it, until clear(), a wait or the next drag empties it. Positions are stored,
 * not points, so a new side keeps the selection valid.
 */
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
constexpr qreal waitingRingWidth = 1.5;
constexpr qreal waitingOpacity = 0.45;
} // namespace

PatternGridView::PatternGridView(Style style, QWidget* parent) : QWidget(parent), m_style(style), m_side(0) {
    setObjectName(QStringLiteral("PatternGrid"));
    setCursor(Qt::CrossCursor);
    setSide(PatternGeometry::side(app::ScreenMetrics::height()));
    // Colours are looked up while painting, so a repaint is enough to follow the appearance.
    connect(&app::Theme::shared(), &app::Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QList<QPointF> PatternGridView::selectedPoints() const {
    QList<QPointF> points;
    points.reserve(m_selected.size());
    for (int dot : m_selected)
        points << PatternGeometry::center(dot, m_side);
    return points;
}

void PatternGridView::clear() {
    m_selected.clear();
    update();
}

void PatternGridView::setSide(double side) {
    m_side = side;
    // Rounded up so that the widget holds the whole square: side 333.4 gives 334 pixels, while the
    // dots are still placed by 333.4.
    const int pixels = int(std::ceil(m_side));
    setFixedSize(pixels, pixels);
    update();
}

void PatternGridView::setWaiting(bool waiting) {
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    // Dropping m_pressed too makes the grid ignore the rest of a stroke under way: its release
    // emits no dragEnded(), so nothing is checked.
    if (waiting) {
        m_selected.clear();
        m_pressed = false;
        m_dragging = false;
    }
    setCursor(waiting ? Qt::ForbiddenCursor : Qt::CrossCursor);
    update();
}

void PatternGridView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor idle =
        m_style == Style::Login ? QColor(Qt::white) : app::Theme::color(app::ColorAsset::gray);
    // Discs have radius 10, half the distance at which the pointer hits them.
    const double radius = PatternGeometry::nodeRadius / 2;
    if (m_waiting) {
        // Rings instead of discs, and faint: nothing can be drawn until the wait is over.
        painter.setOpacity(waitingOpacity);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(idle, waitingRingWidth));
        // The pen straddles the outline: radius 8.5 plus half of 1.5 reaches 9.25, inside the
        // disc's 10.
        for (int dot = 0; dot < PatternGeometry::dotCount; ++dot)
            painter.drawEllipse(PatternGeometry::center(dot, m_side), radius - waitingRingWidth,
                                radius - waitingRingWidth);
        return;
    }
    painter.setPen(Qt::NoPen);
    for (int dot = 0; dot < PatternGeometry::dotCount; ++dot) {
        painter.setBrush(m_selected.contains(dot) ? selectedColor : idle);
        painter.drawEllipse(PatternGeometry::center(dot, m_side), radius, radius);
    }
    if (!m_selected.isEmpty()) {
        const QList<QPointF> points = selectedPoints();
        QPainterPath path(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(selectedColor, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
}

void PatternGridView::mousePressEvent(QMouseEvent* event) {
    // Refusing the press is enough, since moves and releases are ignored without m_pressed.
    if (event->button() != Qt::LeftButton || m_waiting)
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
        // Measured from the press: going from (100, 100) to (106, 108) is exactly 10 and starts
        // the drag.
        if (std::hypot(at.x() - m_pressAt.x(), at.y() - m_pressAt.y()) < minimumDragDistance)
            return;
        m_dragging = true;
        // Every stroke is a pattern of its own: what an earlier one drew is dropped.
        if (!m_selected.isEmpty()) {
            m_selected.clear();
            update();
        }
    }
    // Tests where the pointer is now, so the dot under the press counts only if the pointer is
    // still within its hit circle once the drag has begun.
    if (const auto dot = PatternGeometry::dotAt(at, m_side); dot && !m_selected.contains(*dot)) {
        m_selected.append(*dot);
        update();
    }
    emit dragChanged();
}

void PatternGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // A plain click emits nothing and leaves the earlier selection. The flag is lowered before the
    // signal, so that the listener finds the drag over.
    if (m_dragging) {
        m_dragging = false;
        emit dragEnded();
    }
}

} // namespace tivra::ui::lock

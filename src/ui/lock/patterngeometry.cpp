/*
 * Converts between grid positions and points, and writes paths as text. Results hold only for the
 * side passed in, so drawing and hit testing must use the same one.
 */
#include "ui/lock/patterngeometry.h"

#include <QStringList>

#include <charconv>
#include <cmath>

namespace tivra::ui::lock {

// Dots sit in the middle of their cells: with side 300, row 0 and column 2 give (250, 50).
QPointF PatternGeometry::center(int row, int column, double side) {
    return QPointF((column + 0.5) * side / gridSize, (row + 0.5) * side / gridSize);
}

// Exactly 20 away is a miss. Hit circles overlap only below side 120, where centres are less than
// 40 apart; the lower position wins then.
std::optional<int> PatternGeometry::dotAt(QPointF location, double side) {
    for (int dot = 0; dot < dotCount; ++dot) {
        const QPointF centre = center(dot, side);
        if (std::hypot(location.x() - centre.x(), location.y() - centre.y()) < nodeRadius)
            return dot;
    }
    return std::nullopt;
}

std::optional<QPointF> PatternGeometry::hitTest(QPointF location, double side) {
    if (const auto dot = dotAt(location, side))
        return center(*dot, side);
    return std::nullopt;
}

QString PatternGeometry::coordinateText(double value) {
    char buffer[64];
    // Fixed notation without a precision is the shortest text that reads back as the same double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // A whole number comes without a point: 50 gives "50", then "50.0".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString PatternGeometry::patternText(const QList<QPointF>& points) {
    QStringList parts;
    parts.reserve(points.size());
    for (const QPointF& point : points)
        parts << coordinateText(point.x()) + QLatin1Char(',') + coordinateText(point.y());
    return parts.join(QLatin1Char('-'));
}

// Dots 0 and 1 at side 300 give "50.0,50.0-150.0,50.0".
QString PatternGeometry::patternText(const QList<int>& dots, double side) {
    QList<QPointF> points;
    points.reserve(dots.size());
    for (int dot : dots)
        points << center(dot, side);
    return patternText(points);
}

} // namespace tivra::ui::lock

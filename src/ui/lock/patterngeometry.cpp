#include "ui/lock/patterngeometry.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tivra::ui::lock {

QPointF PatternGeometry::center(int row, int column, double side) {
    return QPointF((column + 0.5) * side / gridSize, (row + 0.5) * side / gridSize);
}

std::optional<QPointF> PatternGeometry::hitTest(QPointF location, double side) {
    for (int row = 0; row < gridSize; ++row) {
        for (int column = 0; column < gridSize; ++column) {
            const QPointF dot = center(row, column, side);
            if (std::hypot(location.x() - dot.x(), location.y() - dot.y()) < nodeRadius)
                return dot;
        }
    }
    return std::nullopt;
}

bool PatternGeometry::contains(const QList<QPointF>& points, QPointF point) {
    return std::any_of(points.begin(), points.end(),
                       [point](QPointF p) { return p.x() == point.x() && p.y() == point.y(); });
}

QString PatternGeometry::coordinateText(double value) {
    char buffer[64];
    // Fixed notation without a precision is the shortest text that reads back as the same double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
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

} // namespace tivra::ui::lock

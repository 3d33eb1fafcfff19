#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace tivra::ui::lock {

/// The 3 × 3 grid of the pattern lock: where the dots are, which dot the pointer hits, and the
/// text a drawn path is stored as. The grid is a square of one third of the screen's visible height.
class PatternGeometry final {
public:
    static constexpr int gridSize = 3;
    /// A dot is drawn this wide; the pointer hits it within this distance of its centre.
    static constexpr double nodeRadius = 20;
    static constexpr double spacing = 40;
    /// Patterns whose text is longer than this are accepted at set-up.
    static constexpr int minimumTextLength = 54;

    /// The side of the grid area for a screen whose visible height is `screenHeight`.
    static double side(double screenHeight) { return screenHeight / 3.0; }
    /// The centre of the dot in `row` and `column` (from the top-leading corner) in an area of `side`.
    static QPointF center(int row, int column, double side);
    /// The first dot (rows from the top, columns from the leading side) whose centre lies less than
    /// `nodeRadius` from `location`; none when no dot does.
    static std::optional<QPointF> hitTest(QPointF location, double side);
    /// The stored text of a path: "x,y" per dot joined by hyphens, each coordinate the shortest
    /// decimal that reads back as the same double, always with a decimal point ("50.0").
    static QString patternText(const QList<QPointF>& points);
    /// One coordinate as `patternText` writes it.
    static QString coordinateText(double value);
    /// True when `points` holds `point` with both coordinates exactly equal.
    static bool contains(const QList<QPointF>& points, QPointF point);
    /// True when a pattern of this text may be saved.
    static bool isLongEnough(const QString& text) { return text.size() > minimumTextLength; }
};

} // namespace tivra::ui::lock

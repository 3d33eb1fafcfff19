#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace tivra::ui::lock {

/// The 3 × 3 grid of the pattern lock: where the dots are and which dot the pointer hits. A dot is
/// named by its grid position, 0 to 8, row by row from the top-leading corner; a pattern is the
/// list of positions in the order they were drawn, whatever the size of the grid. The grid is a
/// square of one third of the screen's visible height unless its view is given another side.
class PatternGeometry final {
public:
    static constexpr int gridSize = 3;
    static constexpr int dotCount = gridSize * gridSize;
    /// A dot is drawn this wide; the pointer hits it within this distance of its centre.
    static constexpr double nodeRadius = 20;
    static constexpr double spacing = 40;
    /// A pattern must join at least this many dots.
    static constexpr int minimumDots = 4;

    /// The side of the grid area for a screen whose visible height is `screenHeight`.
    static double side(double screenHeight) { return screenHeight / 3.0; }
    /// The centre of the dot in `row` and `column` (from the top-leading corner) in an area of `side`.
    static QPointF center(int row, int column, double side);
    /// The centre of the dot at grid position `dot` (0–8) in an area of `side`.
    static QPointF center(int dot, double side) { return center(dot / gridSize, dot % gridSize, side); }
    /// The grid position of the first dot (rows from the top, columns from the leading side) whose
    /// centre lies less than `nodeRadius` from `location`; none when no dot does.
    static std::optional<int> dotAt(QPointF location, double side);
    /// The centre of the dot `dotAt` finds; none when no dot is hit.
    static std::optional<QPointF> hitTest(QPointF location, double side);
    /// True when a pattern of these dots may be saved: at least `minimumDots` of them.
    static bool isLongEnough(const QList<int>& dots) { return dots.size() >= minimumDots; }

    /// The text earlier versions stored for a path: "x,y" of each dot's centre joined by hyphens,
    /// each coordinate the shortest decimal that reads back as the same double, always with a
    /// decimal point ("50.0"). It depends on the grid's side; only old stored patterns use it.
    static QString patternText(const QList<QPointF>& points);
    /// `patternText` of the centres of `dots` on a grid of `side`.
    static QString patternText(const QList<int>& dots, double side);
    /// One coordinate as `patternText` writes it.
    static QString coordinateText(double value);
};

} // namespace tivra::ui::lock

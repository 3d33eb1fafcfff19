#pragma once

#include <QList>
#include <QPointF>
#include <QWidget>

namespace tivra::ui::lock {

/// The square grid the pattern is drawn on, one third of the screen's visible height wide unless
/// given another side. A drag counts once the pointer has moved 10 points; each drag starts a new
/// pattern, and on every move after that the dot under the pointer is added unless it is already
/// in it. Selected dots are orange and joined by an orange line; the others grey (set-up) or white
/// (lock screen). While the lock screen makes the user wait, the grid takes no drag and its dots
/// are drawn as faint rings, so that it plainly looks off.
class PatternGridView final : public QWidget {
    Q_OBJECT
public:
    enum class Style { Setup, Login };

    /// A drag starts after the pointer has moved this far.
    static constexpr double minimumDragDistance = 10;

    explicit PatternGridView(Style style, QWidget* parent = nullptr);

    /// The grid positions (0–8, row by row) of the dots hit so far, in order.
    const QList<int>& selectedDots() const { return m_selected; }
    /// The centres of the dots hit so far, in order.
    QList<QPointF> selectedPoints() const;
    void clear();
    /// The side of the square, in points.
    double side() const { return m_side; }
    /// Draws the grid in a square of `side` points: the dots and the hit test scale with it.
    void setSide(double side);
    /// True while drags are refused because of a wait after wrong attempts.
    bool isWaiting() const { return m_waiting; }
    /// Refuses drags and draws the dots as rings (`true`), or takes drags again (`false`).
    void setWaiting(bool waiting);

signals:
    /// The drag moved (after its first 10 points).
    void dragChanged();
    /// A drag ended (also one that hit no dot).
    void dragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Style m_style;
    double m_side;
    QList<int> m_selected;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_waiting = false;
};

} // namespace tivra::ui::lock

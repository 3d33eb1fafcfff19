#pragma once

#include <QList>
#include <QPointF>
#include <QWidget>

namespace tivra::ui::lock {

/// The square grid the pattern is drawn on, one third of the screen's visible height wide. A
/// drag counts once the pointer has moved 10 points; on every move after that the dot under the
/// pointer is added to the selection unless it is already in it. Selected dots are orange and
/// joined by an orange line; the others grey (set-up) or white (lock screen).
class PatternGridView final : public QWidget {
    Q_OBJECT
public:
    enum class Style { Setup, Login };

    /// A drag starts after the pointer has moved this far.
    static constexpr double minimumDragDistance = 10;

    explicit PatternGridView(Style style, QWidget* parent = nullptr);

    /// The dot centres hit so far, in order.
    const QList<QPointF>& selectedPoints() const { return m_selected; }
    void clear();
    /// The side of the square, in points.
    double side() const { return m_side; }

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
    QList<QPointF> m_selected;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace tivra::ui::lock

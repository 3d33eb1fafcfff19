/*
 * Works out where floating panels go, in screen coordinates, and applies the result to them. Each
 * placement first finds the window that owns the widget, then computes a frame, and ends in
 * keptInside, which shrinks and shifts it. An empty area means there is no window to stay in, and
 * the frame is then left unclamped or the panel untouched.
 */
#include "ui/common/windowplacement.h"

#include <QWidget>

namespace tivra::ui::home {

namespace {

/// The position along one axis that keeps [start, start + length) inside [low, high), `margin`
/// in when the room allows.
int keptAlong(int start, int length, int low, int high, int margin) {
    const int room = high - low;
    // The margin gives way when space is short: a length of 90 in a room of 100 with margin 8
    // would need 106, so the inset becomes 5. A length beyond the room gives 0.
    const int inset = length + 2 * margin <= room ? margin : qMax(0, (room - length) / 2);
    // With low 0, high 800, length 200 and margin 8, a start of 700 becomes 592. The qMax keeps
    // the upper bound from falling below the lower one, as qBound requires.
    return qBound(low + inset, start, qMax(low + inset, high - inset - length));
}

} // namespace

QWidget* WindowPlacement::ownerWindow(const QWidget* widget) {
    if (!widget)
        return nullptr;
    QWidget* window = widget->window();
    // A popover or dialog is a window of its own: it belongs to the window of its parent.
    const auto floats = [](const QWidget* candidate) {
        const Qt::WindowType type = candidate->windowType();
        return type == Qt::Popup || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool ||
               type == Qt::ToolTip;
    };
    // Climbs through nested panels, so a popover opened from a dialog resolves to the window
    // behind both. A floating window without a parent ends the climb and is its own owner.
    while (window && window->parentWidget() && floats(window))
        window = window->parentWidget()->window();
    return window;
}

QRect WindowPlacement::windowArea(const QWidget* widget) {
    const QWidget* window = ownerWindow(widget);
    if (!window)
        return {};
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

QRect WindowPlacement::keptInside(QRect frame, const QRect& area) {
    if (area.isEmpty())
        return frame;
    // Shrinking comes before moving, because the position depends on the final size.
    frame.setWidth(qMin(frame.width(), area.width()));
    frame.setHeight(qMin(frame.height(), area.height()));
    frame.moveLeft(keptAlong(frame.left(), frame.width(), area.left(), area.left() + area.width(), margin));
    frame.moveTop(keptAlong(frame.top(), frame.height(), area.top(), area.top() + area.height(), margin));
    return frame;
}

QRect WindowPlacement::nextTo(const QWidget* anchor, QSize size, Side side) {
    const QRect area = windowArea(anchor);
    const QRect at(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QRect frame(QPoint(), area.isEmpty() ? size : size.boundedTo(area.size()));
    if (side == Side::Below) {
        frame.moveLeft(at.center().x() - frame.width() / 2);
        // QRect::bottom() is the last row inside, hence the + 1. In an area from 0 to 600 with an
        // anchor 20 high at 560, 16 rows are free below and 556 above, so a panel 100 high goes
        // above and ends at row 555. Without a window the preferred side counts as fitting.
        const int below = area.isEmpty() ? frame.height() : area.bottom() + 1 - (at.bottom() + 1 + anchorGap);
        const int above = area.isEmpty() ? 0 : at.top() - anchorGap - area.top();
        if (below < frame.height() && above > below)
            frame.moveBottom(at.top() - anchorGap - 1);
        else
            frame.moveTop(at.bottom() + 1 + anchorGap);
    } else {
        frame.moveTop(at.center().y() - frame.height() / 2);
        const int trailing = area.isEmpty() ? frame.width() : area.right() + 1 - (at.right() + 1 + anchorGap);
        const int leading = area.isEmpty() ? 0 : at.left() - anchorGap - area.left();
        if (trailing < frame.width() && leading > trailing)
            frame.moveRight(at.left() - anchorGap - 1);
        else
            frame.moveLeft(at.right() + 1 + anchorGap);
    }
    // When neither side fits, this clamp may push the panel over its anchor; staying in the window
    // comes first.
    return keptInside(frame, area);
}

void WindowPlacement::placeNextTo(QWidget* panel, const QWidget* anchor, Side side) {
    if (!anchor)
        return;
    panel->setGeometry(nextTo(anchor, panel->size(), side));
}

void WindowPlacement::centreIn(QWidget* panel, const QWidget* owner) {
    const QRect area = windowArea(owner);
    if (area.isEmpty())
        return;
    QRect frame(QPoint(), panel->size().boundedTo(area.size()));
    frame.moveCenter(area.center());
    panel->setGeometry(keptInside(frame, area));
}

void WindowPlacement::keepInside(QWidget* panel) {
    const QRect area = windowArea(panel);
    // A panel that is its own owner would be measured against itself, so it is left alone.
    if (area.isEmpty() || ownerWindow(panel) == panel)
        return;
    const QRect frame = keptInside(panel->geometry(), area);
    if (frame != panel->geometry())
        panel->setGeometry(frame);
}

} // namespace tivra::ui::home

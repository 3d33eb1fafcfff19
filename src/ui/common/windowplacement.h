#pragma once

#include <QRect>

class QWidget;

namespace tivra::ui::home {

/// Keeps what floats over the window (popovers, sheets, dialogs, menus) inside the window it
/// belongs to, at any window size down to the smallest: a panel larger than the window is made
/// as large as the window allows, and one that would stick out is moved in. A panel anchored to a
/// control opens on the side the window has room for (below, else above; trailing, else leading).
/// Positions are global (screen) coordinates. Main thread only.
class WindowPlacement final {
public:
    /// Room kept between a panel and the window's edges where the window is large enough.
    static constexpr int margin = 8;
    /// Gap between a panel and its anchor.
    static constexpr int anchorGap = 4;

    enum class Side { Below, Trailing };

    /// The window `widget` belongs to: its own window, or for a floating panel (a window of its
    /// own with a parent) the window of that parent. Null when there is none.
    static QWidget* ownerWindow(const QWidget* widget);
    /// The rectangle the window of `widget` shows its content in, in global coordinates; null when
    /// `widget` belongs to no window.
    static QRect windowArea(const QWidget* widget);
    /// `frame` made no larger than `area` and moved inside it, `margin` in where there is room.
    static QRect keptInside(QRect frame, const QRect& area);
    /// Where a panel of `size` opens next to `anchor` on `side` (centred along it), inside the
    /// anchor's window: on the other side when `side` has no room and the other has more.
    static QRect nextTo(const QWidget* anchor, QSize size, Side side);

    /// Moves `panel` next to `anchor` (see `nextTo`), shrinking it when the window is smaller.
    static void placeNextTo(QWidget* panel, const QWidget* anchor, Side side);
    /// Moves `panel` to the centre of `owner`'s window, made no larger than that window.
    static void centreIn(QWidget* panel, const QWidget* owner);
    /// Moves (and shrinks if need be) `panel` so it lies inside the window it belongs to; nothing
    /// when it belongs to none.
    static void keepInside(QWidget* panel);
};

} // namespace tivra::ui::home

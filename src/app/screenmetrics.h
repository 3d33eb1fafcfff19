#pragma once

#include <QSize>

namespace tivra::app {

/// The width and height of the main screen's visible frame, read once per process. Windows,
/// popovers and panels size themselves in fractions of them.
class ScreenMetrics final {
public:
    /// The size used when the system reports no screen.
    static constexpr QSize fallback{1440, 900};

    /// The visible frame of the primary screen, or `fallback` when there is none.
    static QSize visibleSize();
    /// True when a screen was found at the first read.
    static bool hasScreen();
    /// The visible width (`W`).
    static int width() { return visibleSize().width(); }
    /// The visible height (`H`).
    static int height() { return visibleSize().height(); }
};

} // namespace tivra::app

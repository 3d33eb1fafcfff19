/*
 * Reads the primary screen's available area once and serves its size, and whether it was found,
 * from that one reading.
 */
#include "app/screenmetrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace tivra::app {
namespace {

struct Reading {
    QSize size;
    bool found;
};

const Reading& reading() {
    // The first call fixes the result, so it belongs after the QGuiApplication is made.
    static const Reading once = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || screen->availableGeometry().isEmpty())
            return Reading{ScreenMetrics::fallback, false};
        return Reading{screen->availableGeometry().size(), true};
    }();
    return once;
}

} // namespace

QSize ScreenMetrics::visibleSize() {
    return reading().size;
}

bool ScreenMetrics::hasScreen() {
    return reading().found;
}

} // namespace tivra::app

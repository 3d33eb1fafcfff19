#pragma once

#include "app/statevalue.h"
#include "ui/lock/patterngeometry.h"
#include "ui/lock/patterngridview.h"

#include <QFile>
#include <QMouseEvent>
#include <QPalette>
#include <QtTest>

namespace locktest {

/// `light` with a dark window and light text: the palette a desktop in its dark appearance gives.
inline QPalette darkPalette(const QPalette& light) {
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    return dark;
}

/// Lowers every lock flag of the shared state, as a new process starts.
inline void lowerLockFlags() {
    tivra::app::StateValue& state = tivra::app::StateValue::shared();
    for (const char* flag :
         {"askForPrivacy", "lockTypePopover", "setPinScreenPopover", "setPatternScreenPopover",
          "loginPinScreenShow", "loginPatternScreenShow", "defaultLockScreenShow"})
        state.setProperty(flag, false);
}

/// The centres of the dots numbered 0..8, row by row, on `grid`.
inline QList<QPointF> dots(const tivra::ui::lock::PatternGridView* grid, const QList<int>& numbers) {
    QList<QPointF> points;
    for (int n : numbers)
        points << tivra::ui::lock::PatternGeometry::center(n / 3, n % 3, grid->side());
    return points;
}

inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

/// Drags the mouse over `grid` through `points`, in small steps, as a user draws: the press is
/// 15 points above the first point, so that the drag has started when it gets there.
inline void drag(tivra::ui::lock::PatternGridView* grid, const QList<QPointF>& points) {
    if (points.isEmpty())
        return;
    QPointF at = points.first() - QPointF(0, 15);
    sendMouse(grid, QEvent::MouseButtonPress, at);
    for (const QPointF& target : points) {
        const QPointF from = at;
        for (int step = 1; step <= 8; ++step) {
            at = from + (target - from) * (step / 8.0);
            sendMouse(grid, QEvent::MouseMove, at);
        }
    }
    sendMouse(grid, QEvent::MouseButtonRelease, at);
}

inline QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace locktest

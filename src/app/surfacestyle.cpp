/*
 * Draws scroll bars and check boxes in the theme's colours and leaves everything else to Fusion,
 * which it wraps as a proxy style. For a scroll bar, subControlRect divides the bar into handle
 * and page areas, and drawComplexControl paints the handle where subControlRect puts it, so what
 * is seen and what the mouse hits come from one calculation. Colours are asked from Theme at each
 * paint and not kept.
 */
#include "app/surfacestyle.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace tivra::app {

namespace {
constexpr int scrollBarMinimumHandle = 28;
constexpr qreal handleInset = 2;
constexpr qreal handleRadius = 4;
} // namespace

SurfaceStyle::SurfaceStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void SurfaceStyle::install() {
    static bool installed = false;
    // Without an application object the flag stays unset, so a later call can still install the
    // style.
    if (installed || !qApp)
        return;
    installed = true;
    QApplication::setStyle(new SurfaceStyle);
}

int SurfaceStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return scrollBarMinimumHandle;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect SurfaceStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                   const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    // The whole bar is the groove: no arrow buttons.
    const QRect groove = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? groove.width() : groove.height();
    // 64 bits, as the difference of two ints, and below the length times the page step, can exceed
    // an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = length;
    // The handle's share of the bar is the page's share of the content: 400 pixels, range 900 and
    // page step 100 give 400 * 100 / 1000 = 40. With a range of 9900 the result would be 4, so the
    // minimum of 28 applies. With nothing to scroll the handle keeps the full length.
    if (range > 0)
        handle = int(
            qMax<qint64>(scrollBarMinimumHandle, qint64(length) * bar->pageStep / (range + bar->pageStep)));
    // A bar shorter than the minimum handle gets a handle of its own length, which keeps length -
    // handle from going negative.
    handle = qMin(handle, length);
    // Continuing with 400 and 40: at position 450 of 0 to 900 the handle starts at 180 of the 360
    // free pixels, leaving 180 before it and 180 after it for the page areas.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - handle, bar->upsideDown);
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(groove.x() + from, groove.y(), size, groove.height())
                          : QRect(groove.x(), groove.y() + from, groove.width(), size);
    };
    switch (sub) {
    case SC_ScrollBarGroove:
        return groove;
    case SC_ScrollBarSlider:
        return along(start, handle);
    case SC_ScrollBarSubPage:
        return along(0, start);
    case SC_ScrollBarAddPage:
        return along(start + handle, length - start - handle);
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
    case SC_ScrollBarFirst:
    case SC_ScrollBarLast:
        return {};
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void SurfaceStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(bar->rect, Theme::color(ColorAsset::darkbgcolor));
    if (bar->maximum > bar->minimum) {
        // The handle in the grey; darker (lighter in dark) while it is dragged.
        const bool pressed = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
        const QColor handle = Theme::color(pressed ? ColorAsset::textColorBlack : ColorAsset::gray);
        // The inset applies to the painting alone; the area that takes the mouse is the full
        // rectangle.
        const QRectF slider = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget))
                                  .adjusted(handleInset, handleInset, -handleInset, -handleInset);
        QPainterPath shape;
        shape.addRoundedRect(slider, handleRadius, handleRadius);
        painter->fillPath(shape, handle);
    }
    painter->restore();
}

void SurfaceStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Fusion outlines the box in a shade of the window colour, which all but vanishes on a dark
    // panel: here the outline is the theme's grey (4.5:1 on the panels) and a checked box is
    // filled with the selection blue under a check in the colour drawn on it.
    const bool checked = option->state & (State_On | State_NoChange);
    const bool enabled = option->state & State_Enabled;
    // The 1.5 wide outline is centred on the path and reaches 0.75 beyond it; the inset of 1 keeps
    // it within the option's rectangle.
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, 3, 3);
    QColor fill = checked ? Theme::color(ColorAsset::systemBlue) : Theme::color(ColorAsset::darkbgcolor);
    QColor edge = checked ? fill : Theme::color(ColorAsset::gray);
    if (!enabled) {
        fill.setAlphaF(0.5);
        edge.setAlphaF(0.5);
    }
    painter->fillPath(shape, fill);
    painter->setPen(QPen(edge, 1.5));
    painter->drawPath(shape);
    if (checked) {
        QColor mark = Theme::color(ColorAsset::selectedText);
        painter->setPen(QPen(mark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (option->state & State_NoChange) {
            painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                              QPointF(box.right() - box.width() * 0.25, box.center().y()));
        } else {
            // The points are fractions of the box, so the tick scales with it: in a 10 by 10 box
            // it runs from (2.2, 5.2) through (4.2, 7.2) to (7.8, 3).
            QPainterPath check;
            check.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            check.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
            check.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.3);
            painter->drawPath(check);
        }
    }
    painter->restore();
}

} // namespace tivra::app

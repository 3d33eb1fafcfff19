#pragma once

#include "app/theme.h"

#include <QProxyStyle>

namespace tivra::app {

/// The application's style: the platform's Fusion style, with the parts it would draw in shades
/// that all but vanish on a dark panel drawn in the theme's colours of the appearance in force
/// instead: check boxes (a clear outline, a check in the selection colours) and scrollbars (a
/// handle in the grey, at least 4.5:1 on the canvas, no arrow buttons). Everything else, menus
/// and tooltips included, takes the application's palette. Main thread only; needs a QApplication.
class SurfaceStyle final : public QProxyStyle {
    Q_OBJECT
public:
    /// A scrollbar's thickness.
    static constexpr int scrollBarExtent = 12;

    /// Makes this the application's style. Once per process, before the first widget is made
    /// (a style set later restyles every widget); later calls do nothing.
    static void install();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    SurfaceStyle();
};

} // namespace tivra::app

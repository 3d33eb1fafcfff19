#pragma once

// Contrast as WCAG 2 measures it, for the tests that read colours off the screen.

#include <QColor>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <utility>

/// The relative luminance of `colour`.
inline double luminance(const QColor& colour) {
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

/// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The most frequent colour of `image` (the background of a text) and the colour that stands out
/// most from it (the text's ink).
inline std::pair<QColor, QColor> backgroundAndInk(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    QColor ink = QColor(background);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (contrast(QColor(it.key()), QColor(background)) > contrast(ink, QColor(background)))
            ink = QColor(it.key());
    return {QColor(background), ink};
}

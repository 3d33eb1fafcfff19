/*
 * Keeps a password-style line edit down to at most six ASCII digits by rewriting its own text
 * after each change, and styles itself again whenever the theme's appearance changes.
 */
#include "ui/lock/pinfield.h"

#include "app/screenmetrics.h"
#include "app/theme.h"

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
using app::Theme;

PinField::PinField(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    setPlaceholderText(QString());
    setFixedSize(qRound(app::ScreenMetrics::width() * 0.2), 30);
    setFont(Theme::font(app::FontFace::Regular, 14));
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // `setText` emits `textChanged` again, so this handler is entered a second time; filtering
    // text that is already filtered changes nothing, and the comparison ends the recursion. A
    // pasted "12a34567" becomes "123456".
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString filtered = filter(text);
        if (filtered != text)
            setText(filtered);
    });
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &PinField::applyTheme);
    applyTheme();
}

QString PinField::filter(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        // Narrower than `QChar::isDigit`, which also accepts the digits of other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
            if (digits.size() == limit)
                break;
        }
    }
    return digits;
}

void PinField::applyTheme() {
    setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                       " padding: 0 8px; }"
                       "QLineEdit:focus { border: 1px solid %4; }")
            .arg(Theme::color(ColorAsset::darkbgcolor).name(),
                 Theme::color(ColorAsset::textColorBlack).name(), Theme::color(ColorAsset::gray).name(),
                 Theme::color(ColorAsset::systemBlue).name()));
}

} // namespace tivra::ui::lock

/*
 * Shows a lock-screen message in a themed, rounded box that is hidden while its text is empty.
 * Construction colours the box and passes the first text to showMessage; later appearance changes
 * only rebuild the style sheet, so text and visibility stay as they were.
 */
#include "ui/lock/lockmessagelabel.h"

#include "app/theme.h"

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
using app::Theme;

LockMessageLabel::LockMessageLabel(const QString& text, const QFont& font, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("LockMessageLabel"));
    setFont(font);
    setAlignment(Qt::AlignCenter);
    // Characters such as < or & in a message appear as typed instead of being read as markup.
    setTextFormat(Qt::PlainText);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &LockMessageLabel::applyTheme);
    applyTheme();
    showMessage(text);
}

void LockMessageLabel::showMessage(const QString& text) {
    setText(text);
    setVisible(!text.isEmpty());
}

void LockMessageLabel::applyTheme() {
    setStyleSheet(
        QStringLiteral("QLabel#LockMessageLabel { color: %1; background: %2; border-radius: 6px;"
                       " padding: 6px 14px; }")
            .arg(Theme::color(ColorAsset::errorText).name(), Theme::color(ColorAsset::darkbgcolor).name()));
}

} // namespace tivra::ui::lock

/*
 * Forms the common base of the lock screens: it paints the backdrop, passes appearance changes on
 * to the derived screen and builds widgets that the screens share. The make helpers return
 * children of the screen that are not yet in a layout, so the caller places them, for example in
 * the column from centredColumn.
 */
#include "ui/lock/lockscreen.h"

#include "app/theme.h"
#include "ui/lock/activationbackground.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::lock {

using app::Theme;

LockScreen::LockScreen(QWidget* parent, Backdrop backdrop) : QWidget(parent), m_backdrop(backdrop) {
    if (backdrop == Backdrop::Picture) {
        QPalette palette = this->palette();
        // Child widgets inherit this role, so labels on the picture turn white without being
        // coloured one by one.
        palette.setColor(QPalette::WindowText, Qt::white);
        setPalette(palette);
    }
    // The signal reaches the derived override through virtual dispatch. The first run is left to
    // the derived constructors, because an override cannot be reached while this base is being
    // built.
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &LockScreen::applyTheme);
}

void LockScreen::paintEvent(QPaintEvent* event) {
    if (m_backdrop == Backdrop::Picture)
        ActivationBackground::paintPicture(this, 0);
    else
        QWidget::paintEvent(event);
}

QVBoxLayout* LockScreen::centredColumn(int spacing) {
    auto* screen = new QVBoxLayout(this);
    auto* column = new QVBoxLayout;
    column->setSpacing(spacing);
    // Equal stretches share the spare height: 200 points left over become 100 above the column and
    // 100 below it.
    screen->addStretch(1);
    screen->addLayout(column);
    screen->addStretch(1);
    return column;
}

QLabel* LockScreen::makeAppIcon(int side) {
    auto* icon = new QLabel(this);
    icon->setPixmap(
        Theme::pixmap(QStringLiteral("iconappwithmodespng"), QSize(side, side), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

QPushButton* LockScreen::makeButton(const QString& text, const QFont& font) {
    auto* button = new QPushButton(text, this);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    // Outside a dialog Qt leaves this off, and a focused button would then answer to Space but not
    // to Return.
    button->setAutoDefault(true);
    return button;
}

QPushButton* LockScreen::makeLinkButton(const QString& text, QFont font, int padding) {
    auto* button = new QPushButton(text, this);
    font.setUnderline(true);
    button->setFont(font);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // A padding of 4 yields " padding: 4px;", while 0 writes no padding rule at all.
    const QString spacing = padding > 0 ? QStringLiteral(" padding: %1px;").arg(padding) : QString();
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: transparent;%1 }"
                       "QPushButton:focus { border: 1px dotted white; }")
            .arg(spacing));
    return button;
}

QString LockScreen::filledButtonStyle(const QColor& text, const QColor& fill, const QString& padding,
                                      const QColor& focus, const std::optional<QColor>& disabledFill) {
    QString style =
        QStringLiteral("QPushButton { color: %1; background: %2; border-radius: 6px; padding: %3; }"
                       "QPushButton:focus { border: 2px solid %4; }")
            .arg(text.name(), fill.name(), padding, focus.name());
    // Without this colour no :disabled rule is written, and the button keeps `fill` while
    // disabled.
    if (disabledFill)
        style += QStringLiteral("QPushButton:disabled { background: %1; }").arg(disabledFill->name());
    return style;
}

} // namespace tivra::ui::lock

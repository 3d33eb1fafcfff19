/*
 * Implements an icon button that remembers its asset by name, so the icon can be made again when
 * the appearance changes.
 */
#include "ui/home/formattingiconbutton.h"

#include "app/theme.h"

namespace tivra::ui::home {

QIcon FormattingIconButton::assetIcon(const QString& name) {
    return app::Theme::icon(name);
}

FormattingIconButton::FormattingIconButton(const QString& iconName, std::function<void()> action, QWidget* parent)
    : QToolButton(parent) {
    setAutoRaise(true);
    setIconSize(QSize(18, 18));
    setFixedSize(32, 32);
    // A click does not take the keyboard focus away from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setIconName(iconName);
    // Templates are drawn in the text colour of the appearance in force.
    connect(&app::Theme::shared(), &app::Theme::appearanceChanged, this, [this] { setIcon(assetIcon(m_iconName)); });
    connect(this, &QToolButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function throws, so a button made without an action ignores
        // clicks.
        if (action)
            action();
    });
}

void FormattingIconButton::setIconName(const QString& name) {
    m_iconName = name;
    setIcon(assetIcon(name));
    setToolTip(name);
}

} // namespace tivra::ui::home

/*
 * Sets up a fixed-size, auto-raised icon button that runs an optional action on click. It
 * remembers the icon's name, not just the icon, so the image can be rebuilt when the appearance
 * changes.
 */
#include "ui/formatting/formattingiconbutton.h"

#include "app/theme.h"

namespace tivra::ui::home {

QIcon FormattingIconButton::assetIcon(const QString& name) {
    return app::Theme::icon(name);
}

FormattingIconButton::FormattingIconButton(const QString& iconName, std::function<void()> action,
                                           QWidget* parent)
    : QToolButton(parent) {
    setAutoRaise(true);
    setIconSize(QSize(iconExtent, iconExtent));
    setFixedSize(buttonExtent, buttonExtent);
    // Without a focus policy, a click leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setIconName(iconName);
    // Templates are drawn in the text colour of the appearance in force.
    connect(&app::Theme::shared(), &app::Theme::appearanceChanged, this,
            [this] { setIcon(assetIcon(m_iconName)); });
    // Connected during construction, so the action runs before any click slot a subclass connects
    // later.
    connect(this, &QToolButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void FormattingIconButton::setIconName(const QString& name) {
    m_iconName = name;
    setIcon(assetIcon(name));
}

void FormattingIconButton::describe(const QString& label, const QKeySequence& shortcut) {
    setAccessibleName(label);
    // An empty shortcut also clears one set by an earlier call.
    setShortcut(shortcut);
    setToolTip(shortcut.isEmpty()
                   ? label
                   : QStringLiteral("%1 (%2)").arg(label, shortcut.toString(QKeySequence::NativeText)));
}

} // namespace tivra::ui::home

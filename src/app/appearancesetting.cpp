/*
 * Turns the stored light, dark or system choice into the application's palette. A fixed choice
 * wins; under system the portal's preference decides, and without one the platform's own palette
 * stays in force. Both a new choice and a portal change end in apply(), which reads the setting
 * afresh and remembers whether a palette of ours is set.
 */
#include "app/appearancesetting.h"

#include "app/colorschemeportal.h"
#include "app/surfacestyle.h"
#include "core/settings.h"

#include <QApplication>

namespace tivra::app {

AppearanceSetting& AppearanceSetting::shared() {
    // The first call must come after the QApplication exists, because both objects are parented to
    // it and die with it.
    static AppearanceSetting* setting = [] {
        auto* portal = new ColorSchemePortal(QDBusConnection::sessionBus(), qApp);
        return new AppearanceSetting(portal, qApp);
    }();
    return *setting;
}

AppearanceSetting::AppearanceSetting(ColorSchemePortal* portal, QObject* parent)
    : QObject(parent), m_portal(portal) {
    // The theme must see every palette change, ours included.
    Theme::shared();
    // The surfaces Fusion draws in shades of its own (check boxes, scrollbars) follow it too.
    SurfaceStyle::install();
    // Without a portal, only choose() or a direct call leads to apply(). The constructor does not
    // call it, so a stored choice waits for the first apply().
    if (m_portal)
        connect(m_portal, &ColorSchemePortal::preferredChanged, this, &AppearanceSetting::apply);
}

QString AppearanceSetting::settingsValue(AppearanceChoice choice) {
    switch (choice) {
    case AppearanceChoice::Light:
        return QStringLiteral("light");
    case AppearanceChoice::Dark:
        return QStringLiteral("dark");
    case AppearanceChoice::System:
        break;
    }
    return QStringLiteral("system");
}

AppearanceChoice AppearanceSetting::choice() const {
    const QString stored = core::Settings::shared().textValue(core::SettingsKey::appearance);
    for (AppearanceChoice choice : {AppearanceChoice::Light, AppearanceChoice::Dark})
        if (stored == settingsValue(choice))
            return choice;
    // A missing or unknown stored value also counts as System.
    return AppearanceChoice::System;
}

void AppearanceSetting::choose(AppearanceChoice choice) {
    // Read before the setting is overwritten, or the comparison below would never see a change.
    const AppearanceChoice before = this->choice();
    core::Settings::shared().setValue(core::SettingsKey::appearance, settingsValue(choice));
    // Runs before the signal, so listeners already find the new palette in place.
    apply();
    if (before != choice)
        emit choiceChanged();
}

std::optional<Appearance> AppearanceSetting::heldAppearance() const {
    switch (choice()) {
    case AppearanceChoice::Light:
        return Appearance::Light;
    case AppearanceChoice::Dark:
        return Appearance::Dark;
    case AppearanceChoice::System:
        break;
    }
    return m_portal ? m_portal->preferred() : std::nullopt;
}

void AppearanceSetting::apply() {
    const std::optional<Appearance> held = heldAppearance();
    // Nothing to hold and nothing held: the platform's palette is left untouched. Going from Dark
    // to System with no preference passes this check once, since m_holding is still true, and the
    // reset below then clears it.
    if (!held && !m_holding)
        return;
    // An empty palette gives the platform's own back, and it keeps following the platform.
    QApplication::setPalette(held ? palette(*held) : QPalette());
    m_holding = held.has_value();
}

QPalette AppearanceSetting::palette(Appearance appearance) {
    const auto color = [appearance](const QString& name) { return Theme::color(name, appearance); };
    const QColor window = color(ColorAsset::darkbgcolormain);
    const QColor base = color(ColorAsset::darkbgcolor);
    const QColor text = color(ColorAsset::textColorBlack);
    const QColor gray = color(ColorAsset::gray);
    const bool dark = appearance == Appearance::Dark;

    // Roles not set below keep what Qt derives from the window colour.
    QPalette palette(window);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        QColor foreground = disabled ? gray : text;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, foreground);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Text, foreground);
        // The factors are percentages of the colour's HSV value: at 115 a value of 40 becomes 46,
        // while pure black stays black.
        palette.setColor(group, QPalette::Button, dark ? window.lighter(115) : window);
        palette.setColor(group, QPalette::ButtonText, foreground);
        palette.setColor(group, QPalette::BrightText, color(ColorAsset::systemRed));
        palette.setColor(group, QPalette::PlaceholderText, gray);
        palette.setColor(group, QPalette::ToolTipBase, base);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, disabled ? gray : color(ColorAsset::systemBlue));
        palette.setColor(group, QPalette::HighlightedText, color(ColorAsset::selectedText));
        palette.setColor(group, QPalette::Link, color(ColorAsset::systemBlue));
        palette.setColor(group, QPalette::LinkVisited, color(ColorAsset::systemBlue));
        // For a dark window of value 40, Midlight becomes 48, Light 56 and Mid 64, while Dark
        // drops to about 26.
        palette.setColor(group, QPalette::Light, dark ? window.lighter(140) : QColor(Qt::white));
        palette.setColor(group, QPalette::Midlight, dark ? window.lighter(120) : window.darker(105));
        palette.setColor(group, QPalette::Mid, dark ? window.lighter(160) : window.darker(130));
        palette.setColor(group, QPalette::Dark, dark ? window.darker(150) : window.darker(160));
        palette.setColor(group, QPalette::Shadow, QColor(Qt::black));
    }
    return palette;
}

} // namespace tivra::app

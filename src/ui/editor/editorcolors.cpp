/*
 * Takes a snapshot of the theme's colours as text; it does not follow later appearance changes, so
 * callers must fetch a new one.
 */
#include "ui/editor/editorcolors.h"

#include "app/theme.h"

namespace tivra::ui::editor {

EditorColors EditorColors::current() {
    namespace ColorAsset = app::ColorAsset;
    using app::Appearance;
    using app::Theme;
    const bool dark = Theme::shared().appearance() == Appearance::Dark;
    // Filled by position, so the order must match the struct's fields; a swap would still compile.
    // name() gives #rrggbb, without alpha.
    return {Theme::color(ColorAsset::darkbgcolor).name(),
            Theme::color(ColorAsset::darkbgcolormain).name(),
            Theme::color(ColorAsset::textColorBlack).name(),
            Theme::color(ColorAsset::systemYellow).name(),
            Theme::color(ColorAsset::textColorBlack, Appearance::Light).name(),
            Theme::color(ColorAsset::textColorBlack, Appearance::Dark).name(),
            dark ? QStringLiteral("dark") : QStringLiteral("light"),
            Theme::color(ColorAsset::gray).name()};
}

} // namespace tivra::ui::editor

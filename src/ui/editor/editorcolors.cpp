#include "ui/editor/editorcolors.h"

#include "app/theme.h"

namespace tivra::ui::editor {

EditorColors EditorColors::current() {
    namespace ColorAsset = app::ColorAsset;
    using app::Theme;
    return {Theme::color(ColorAsset::darkbgcolor).name(), Theme::color(ColorAsset::darkbgcolormain).name(),
            Theme::color(ColorAsset::textColorBlack).name(), Theme::color(ColorAsset::systemYellow).name()};
}

} // namespace tivra::ui::editor

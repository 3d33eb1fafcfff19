#include "ui/editor/editorcolors.h"

#include <QGuiApplication>
#include <QPalette>

namespace tivra::ui::editor {

EditorColors EditorColors::current() {
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    if (dark)
        return {QStringLiteral("#1c1c1e"), QStringLiteral("#2c2c2e"), QStringLiteral("#f2f2f7"),
                QStringLiteral("#ffd60a")};
    return {QStringLiteral("#ffffff"), QStringLiteral("#f2f2f7"), QStringLiteral("#1c1c1e"),
            QStringLiteral("#ffcc00")};
}

} // namespace tivra::ui::editor

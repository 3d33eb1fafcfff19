#pragma once

#include <QString>

namespace tivra::ui::editor {

/// The colours the editor needs by name, for the current light or dark appearance.
struct EditorColors {
    QString background; ///< "darkbgcolor": the document's background
    QString screen;     ///< "darkbgcolormain": the editor screen's background
    QString text;       ///< "textColorBlack"
    QString highlight;  ///< the system yellow

    /// The theme's colours in the appearance in force.
    static EditorColors current();
};

} // namespace tivra::ui::editor

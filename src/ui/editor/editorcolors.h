#pragma once

#include <QString>

namespace tivra::ui::editor {

/// The colours the editor needs by name, for the current light or dark appearance.
struct EditorColors {
    QString background; ///< "darkbgcolor": the document's background
    QString screen;     ///< "darkbgcolormain": the editor screen's background
    QString text;       ///< "textColorBlack"
    QString highlight;  ///< the system yellow
    QString inkOnLight; ///< text on a light background colour in a note (a highlight): the light text colour
    QString inkOnDark;  ///< text on a dark background colour in a note: the dark appearance's text colour
    QString scheme;     ///< "light" or "dark": the page's own controls follow it
    QString scrollbar;  ///< "gray": the page's scrollbar handle, on the document's background

    /// The theme's colours in the appearance in force.
    static EditorColors current();
};

} // namespace tivra::ui::editor

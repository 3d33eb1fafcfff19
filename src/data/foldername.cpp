/*
 * Filters a typed folder name one UTF-16 unit at a time and refuses it when nothing visible
 * remains.
 */
#include "data/foldername.h"

namespace tivra::data {

namespace {
bool isControl(QChar c) {
    // These two separators have Unicode categories of their own, so the test for Other_Control
    // alone would let them through.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}
} // namespace

std::optional<QString> FolderName::accepted(const QString& typed) {
    QString name;
    name.reserve(typed.size());
    bool visible = false;
    for (const QChar c : typed) {
        if (isControl(c))
            continue;
        // Added before the visibility test, so spaces survive: a tab followed by "My Work " gives
        // "My Work ".
        name += c;
        // Spaces and formatting characters (zero-width spaces, direction marks) show nothing.
        if (!c.isSpace() && c.category() != QChar::Other_Format)
            visible = true;
    }
    if (!visible)
        return std::nullopt;
    return name;
}

} // namespace tivra::data

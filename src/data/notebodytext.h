#pragma once

#include <QString>

namespace tivra::data {

/// The words of a note's HTML as the reader sees them: tags (and everything inside them, such
/// as link targets and embedded pictures) removed, script and style blocks dropped, character
/// references decoded, block boundaries turned into spaces and runs of white space collapsed.
/// Inline tags join their text ("he<b>ll</b>o" reads "hello").
class NoteBodyText final {
public:
    static QString fromHtml(const QString& html);
};

} // namespace tivra::data

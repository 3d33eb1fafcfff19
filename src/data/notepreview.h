#pragma once

#include <QString>

namespace tivra::data {

/// The short plain-text preview of a note's HTML content shown in the notes list.
class NotePreview final {
public:
    /// The longest preview, in user-perceived characters, before "..." is added.
    static constexpr int maxLength = 10;

    /// The preview of `content`: tags removed, spaces and "&nbsp;" shown as "_", the common
    /// entities decoded, trimmed, white-space runs collapsed to one space, "<br>" removed, and cut
    /// to `maxLength` characters followed by "..." when longer. Empty content gives empty text.
    static QString text(const QString& content);
};

} // namespace tivra::data

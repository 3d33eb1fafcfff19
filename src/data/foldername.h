#pragma once

#include <QString>

#include <optional>

namespace tivra::data {

/// The rule a folder name typed by the user (in the window or at the command line) follows.
class FolderName final {
public:
    /// What the command line says of a name the rule refuses, as of an empty one.
    static inline const QString refusedMessage = QStringLiteral("a folder needs a name");

    /// The name to store for `typed`: control characters (line breaks, tabs, …) are taken out;
    /// none when what is left is empty or only white space or invisible formatting characters.
    /// Anything else stays as typed, leading and trailing spaces included.
    static std::optional<QString> accepted(const QString& typed);
};

} // namespace tivra::data

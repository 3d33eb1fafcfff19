#pragma once

#include <QString>

namespace tivra::data {

/// Counting and cutting text by user-perceived characters (grapheme clusters), not code units.
class TextClusters final {
public:
    /// The number of user-perceived characters in `text`.
    static int count(const QString& text);
    /// True when `text` has more than `limit` user-perceived characters; stops counting there.
    static bool longerThan(const QString& text, int limit);
    /// The first `limit` user-perceived characters of `text` (all of it when shorter).
    static QString left(const QString& text, int limit);
    /// The first `limit` user-perceived characters of `text`, and no more than `maxCodeUnits`
    /// UTF-16 code units of them: cut after the last whole character that fits, or, when not even
    /// the first one does (a letter with thousands of accents), inside it after a whole code point.
    static QString left(const QString& text, int limit, qsizetype maxCodeUnits);
};

} // namespace tivra::data

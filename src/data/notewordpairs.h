#pragma once

#include <QString>
#include <QStringList>

namespace tivra::data {

/// Which words stand next to each other in a note, for finding the few notes that hold a query of
/// several words when each of its words is common. A note's text is split into words (runs of
/// letters, digits and combining marks, case-folded), and every two neighbouring words make one
/// pair, whatever stands between them; a pair is written as a short token (a hash of the two
/// words, marked when the pair is in the title), so the pairs of a note are one text of tokens
/// for a full-text index.
///
/// A query that contains "trip to Lis" holds the pair ("to", a word that starts with "lis") and
/// the pair (a word that ends with "trip", "to"): a note without both cannot match it.
class NoteWordPairs final {
public:
    /// The case-folded words of `text`, in order.
    static QStringList words(const QString& text);
    /// The distinct pair tokens of `title` and `body` (pairs never cross from one to the other),
    /// separated by spaces.
    static QString tokens(const QString& title, const QString& body);
    /// The token of the pair (`first`, `second`) of case-folded words, in a body or in a title.
    static QString token(const QString& first, const QString& second, bool inTitle = false);
    /// Whether the character is part of a word.
    static bool isWordCharacter(char32_t c);
    /// `word` with its characters in reverse order (for finding the words that end with a piece).
    static QString backwards(const QString& word);
};

} // namespace tivra::data

#pragma once

#include <QString>

namespace tivra::data {

/// One note found by a search of titles and contents: the note's fields without its content,
/// and a short piece of its text around the first match.
struct NoteSearchHit {
    QString id;
    QString title;
    QString createdDate;
    QString folderId;
    /// The text around the first match in the note's words (the start of the text when only the
    /// title matches); the match sits at `matchStart` for `matchLength` characters (length 0: no
    /// match in the snippet).
    QString snippet;
    qsizetype matchStart = 0;
    qsizetype matchLength = 0;
    /// The query occurs in the title.
    bool titleMatch = false;
};

} // namespace tivra::data

#pragma once

#include "core/error.h"
#include "data/notesearchhit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

namespace tivra::data {

/// The index of note titles and words kept next to the notes in the local store, for searches
/// of contents. The store's triggers record which note rows changed ("NoteTextPending") and
/// nothing more, so saving a note costs no indexing; the index catches up from that record when
/// a search is about to run, on the searching connection. It keeps a copy of each note's words
/// (its HTML without tags, "NoteText") and a trigram full-text index over it ("NoteTextIndex"),
/// so matching is by any piece of at least three characters, in any script, ignoring case; text
/// inside tags is never matched. A store that predates the index has it built on first use, and
/// so has one whose index was built by an older make of it (the index keeps its own format
/// version for that: rebuilding reads every note, which a store's update must not wait for).
/// For queries of several words it also keeps which words stand next to each other in each note
/// ("NoteTextPairs", see NoteWordPairs) and every word indexed ("NoteTextWords"): when each
/// word is common but the query is not, they name the few notes to read.
///
/// Works on a connection its caller owns (read-write, on one thread).
class NoteContentIndex final {
public:
    /// Statements that empty the index (run with a reset of the store): it is built anew, at
    /// once, on the next search.
    static QStringList clearStatements();
    /// Most hits a search returns.
    static constexpr int maximumHits = 100;
    /// Characters of text shown before and after a match in a snippet.
    static constexpr int snippetLead = 40;
    static constexpr int snippetLength = 140;
    /// Most notes holding a query's trigrams that a search sorts by date; with more, it reads the
    /// notes newest first and stops once it has its hits.
    static constexpr int sortedCandidates = 3000;
    /// Notes whose words such a search reads before it reads only those holding the trigrams.
    static constexpr int wordsReadUnrestricted = 1000;

    /// Reports the first build's progress: notes indexed so far out of `total`.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    /// Asks whether to stop early (the work done so far is kept).
    using Stop = std::function<bool()>;

    /// Prepares `db` for searching (its matching of text ignores case in every script), bringing
    /// a store of an older layout up to date first (StoreSchema), so that the index's tables are
    /// there. Fails on a store newer than this program knows, which it leaves as it is.
    static bool attach(sqlite3* db, core::Error* error);
    /// Brings the index up to date with the notes, building it first if it was never built (or
    /// leaving it as it is until then when `build` is false). False on failure or when `stop`
    /// asked to stop.
    static bool catchUp(sqlite3* db, const Progress& progress, const Stop& stop, core::Error* error,
                        bool build = true);
    /// The notes whose title or words contain `query` (three characters or more): title matches
    /// first, then newest first; at most `maximumHits`. Run `catchUp` first.
    static bool search(sqlite3* db, const QString& query, QList<NoteSearchHit>* hits, core::Error* error);
    /// The full-text query that finds the notes holding every three-character run of `query`
    /// (empty when it has fewer than three characters).
    static QString trigramQuery(const QString& query);
    /// The snippet of `text` around the first occurrence of `query` (ignoring case), or its
    /// start when it has none.
    static void makeSnippet(const QString& text, const QString& query, NoteSearchHit* hit);
};

} // namespace tivra::data

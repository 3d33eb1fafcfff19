#include "data/notecontentindex.h"

#include "core/statement.h"
#include "data/notebodytext.h"
#include "data/notewordpairs.h"
#include "data/storeschema.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace tivra::data {

namespace {

using core::Statement;

// The make of the index (NoteTextFormat): 2 added the word pairs.
constexpr qint64 formatVersion = 2;

// Notes, and characters of note text, indexed per write transaction at most, so the store's own
// saves never wait long.
constexpr int rowsPerTransaction = 200;
constexpr qint64 charactersPerTransaction = 4'000'000;

core::Error failure(sqlite3* db, const QString& what) {
    return core::Error{QStringLiteral("SQLite"),
                       sqlite3_extended_errcode(db),
                       what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)),
                       {}};
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString argument(sqlite3_value* value) {
    const auto* data = static_cast<const char16_t*>(sqlite3_value_text16(value));
    return data ? QString::fromUtf16(data, sqlite3_value_bytes16(value) / qsizetype(sizeof(char16_t)))
                : QString();
}

/// LIKE for the searching connection: "%piece%" holds when the text contains the piece, ignoring
/// case in every script (SQLite's own LIKE folds ASCII letters only). Searches make no other use
/// of LIKE, and a piece's own "%" and "_" are plain characters.
void containsIgnoringCase(sqlite3_context* context, int, sqlite3_value** values) {
    QString piece = argument(values[0]);
    if (piece.startsWith(QLatin1Char('%')))
        piece.remove(0, 1);
    if (piece.endsWith(QLatin1Char('%')))
        piece.chop(1);
    if (sqlite3_value_type(values[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    sqlite3_result_int(context, argument(values[1]).contains(piece, Qt::CaseInsensitive) ? 1 : 0);
}

/// Finds a query in UTF-8 text ignoring case in every script, as QString::contains does; ASCII
/// text is searched for an ASCII query as it is stored, without converting it.
class Occurrence {
public:
    explicit Occurrence(const QString& query) : m_query(query) {
        m_ascii = std::all_of(query.cbegin(), query.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (m_ascii)
            m_folded = query.toLatin1().toLower();
    }

    bool in(QByteArrayView text) const {
        if (m_ascii && std::all_of(text.cbegin(), text.cend(), [](char c) { return (c & 0x80) == 0; }))
            return inAscii(text);
        return QString::fromUtf8(text).contains(m_query, Qt::CaseInsensitive);
    }

private:
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

    bool inAscii(QByteArrayView text) const {
        const qsizetype length = m_folded.size();
        for (qsizetype at = 0; at + length <= text.size(); ++at) {
            qsizetype i = 0;
            while (i < length && lower(text[at + i]) == m_folded[i])
                ++i;
            if (i == length)
                return true;
        }
        return false;
    }

    QString m_query;
    bool m_ascii = false;
    QByteArray m_folded;
};

/// Removes note row `rowid` from the index.
bool removeRow(sqlite3* db, qint64 rowid) {
    Statement old(db, "SELECT title, body FROM NoteText WHERE rowid = ?");
    old.bind(1, rowid);
    if (!old.next())
        return !old.failed();
    Statement drop(
        db, "INSERT INTO NoteTextIndex (NoteTextIndex, rowid, title, body) VALUES ('delete', ?, ?, ?)");
    drop.bind(1, rowid).bind(2, old.text(0)).bind(3, old.text(1));
    // The pairs index keeps no copy of its text: it is told the tokens it was given.
    Statement dropPairs(db,
                        "INSERT INTO NoteTextPairs (NoteTextPairs, rowid, pairs) VALUES ('delete', ?, ?)");
    dropPairs.bind(1, rowid).bind(2, NoteWordPairs::tokens(old.text(0), old.text(1)));
    Statement forget(db, "DELETE FROM NoteText WHERE rowid = ?");
    forget.bind(1, rowid);
    return drop.run() && dropPairs.run() && forget.run();
}

/// Adds the words of `title` and `body` to the store's list of words, skipping those in `known`
/// (the words this catch-up already added or found).
bool addWords(sqlite3* db, const QString& title, const QString& body, QSet<QString>* known) {
    // A catch-up over many notes of many different words holds no more than this many of them.
    constexpr qsizetype mostKnown = 200'000;
    Statement add(db, "INSERT OR IGNORE INTO NoteTextWords (word, backwards) VALUES (?, ?)");
    for (const QString& text : {title, body}) {
        for (const QString& word : NoteWordPairs::words(text)) {
            if (known->contains(word))
                continue;
            if (known->size() >= mostKnown)
                known->clear();
            known->insert(word);
            add.reset();
            add.bind(1, word).bind(2, NoteWordPairs::backwards(word));
            if (!add.run())
                return false;
        }
    }
    return true;
}

/// Indexes the note row the query `note` stands on (rowid, id, title, createdAt, folderId, content)
/// and adds the length of its content to `characters`.
bool addRow(sqlite3* db, const Statement& note, qint64* characters, QSet<QString>* knownWords) {
    const qint64 rowid = note.integer(0);
    const QString title = note.text(2).isNull() ? QString(QLatin1String("")) : note.text(2);
    const QString content = note.text(5);
    *characters += content.size();
    const QString body = NoteBodyText::fromHtml(content);
    Statement copy(
        db, "INSERT INTO NoteText (rowid, id, title, createdAt, folderId, body) VALUES (?, ?, ?, ?, ?, ?)");
    copy.bind(1, rowid)
        .bind(2, note.text(1))
        .bind(3, title)
        .bind(4, note.text(3))
        .bind(5, note.text(4))
        .bind(6, body);
    Statement index(db, "INSERT INTO NoteTextIndex (rowid, title, body) VALUES (?, ?, ?)");
    index.bind(1, rowid).bind(2, title).bind(3, body);
    Statement pairs(db, "INSERT INTO NoteTextPairs (rowid, pairs) VALUES (?, ?)");
    pairs.bind(1, rowid).bind(2, NoteWordPairs::tokens(title, body));
    return copy.run() && index.run() && pairs.run() && addWords(db, title, body, knownWords);
}

/// The words of the store that start with `piece`, or with `backwards` set, that end with it (its
/// characters reversed): at most `most` + 1 of them, so that the caller sees when there are more.
std::optional<QStringList> wordsAround(sqlite3* db, const QString& piece, bool backwards, int most) {
    Statement found(db, backwards ? "SELECT word FROM NoteTextWords WHERE backwards >= ?1 AND backwards < ?2"
                                    " ORDER BY backwards LIMIT ?3"
                                  : "SELECT word FROM NoteTextWords WHERE word >= ?1 AND word < ?2"
                                    " ORDER BY word LIMIT ?3");
    const QString from = backwards ? NoteWordPairs::backwards(piece) : piece;
    // Sorts after every word that starts with `from`.
    const QString to = from + QString::fromUcs4(U"\U0010FFFF", 1);
    found.bind(1, from).bind(2, to).bind(3, qint64(most + 1));
    QStringList words;
    while (found.next())
        words.append(found.text(0));
    if (found.failed())
        return std::nullopt;
    return words;
}

/// What the word pairs of a query tell about the notes that can hold it.
struct PairQuery {
    /// The full-text query over NoteTextPairs; empty when the pairs tell nothing.
    QString match;
    /// The same for titles only.
    QString titleMatch;
    /// True when no note can hold the query (a word of it is in none of the notes).
    bool none = false;
};

/// The pairs every note holding `query` has. The query's inner words are whole words of the note;
/// its first word may be the end of a longer one, and its last word the start of one: those stand
/// for the store's words they may be, when these are few.
std::optional<PairQuery> pairQuery(sqlite3* db, const QString& query) {
    // Most words a piece at either end of the query may stand for, and most pairs looked for
    // between two neighbouring words.
    constexpr int mostWords = 32;
    constexpr qsizetype mostPairs = 64;
    PairQuery result;
    const QStringList words = NoteWordPairs::words(query);
    if (words.size() < 2)
        return result;
    const QList<uint> points = query.toCaseFolded().toUcs4();
    const bool startsInWord = NoteWordPairs::isWordCharacter(points.constFirst());
    const bool endsInWord = NoteWordPairs::isWordCharacter(points.constLast());
    // What each word of the query may be in a note; nullopt for too many words to list.
    QList<std::optional<QStringList>> choices;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const bool ending = i == 0 && startsInWord;
        const bool starting = i == words.size() - 1 && endsInWord;
        if (!ending && !starting) {
            choices.append(QStringList{words.at(i)});
            continue;
        }
        const std::optional<QStringList> found = wordsAround(db, words.at(i), ending, mostWords);
        if (!found)
            return std::nullopt;
        if (found->isEmpty()) {
            result.none = true;
            return result;
        }
        choices.append(found->size() > mostWords ? std::nullopt : found);
    }
    QStringList groups;
    QStringList titleGroups;
    for (qsizetype i = 0; i + 1 < choices.size(); ++i) {
        const std::optional<QStringList>& first = choices.at(i);
        const std::optional<QStringList>& second = choices.at(i + 1);
        if (!first || !second || first->size() * second->size() > mostPairs)
            continue;
        QStringList inBody;
        QStringList inTitle;
        for (const QString& a : *first) {
            for (const QString& b : *second) {
                inBody.append(NoteWordPairs::token(a, b));
                inTitle.append(NoteWordPairs::token(a, b, true));
            }
        }
        inBody.removeDuplicates();
        inTitle.removeDuplicates();
        // Tokens are letters and digits: quoted, they are plain terms.
        const auto anyOf = [](const QStringList& tokens) {
            return QStringLiteral("(\"") + tokens.join(QStringLiteral("\" OR \"")) + QStringLiteral("\")");
        };
        groups.append(anyOf(inBody + inTitle));
        titleGroups.append(anyOf(inTitle));
    }
    result.match = groups.join(QStringLiteral(" AND "));
    result.titleMatch = titleGroups.join(QStringLiteral(" AND "));
    return result;
}

/// The rowids the full-text query `sql` (its first parameter `match`, its second `limit` when
/// given) finds, ascending.
bool rowsMatching(sqlite3* db, const char* sql, const QString& match, std::vector<qint64>* rows,
                  std::optional<qint64> limit = std::nullopt) {
    rows->clear();
    Statement found(db, sql);
    found.bind(1, match);
    if (limit)
        found.bind(2, *limit);
    while (found.next())
        rows->push_back(found.integer(0));
    std::sort(rows->begin(), rows->end());
    return !found.failed();
}

/// A note that can hold a query, with what orders it.
struct DatedRow {
    qint64 rowid;
    QString createdAt;
    QByteArray title;
    bool titleMatch;
};

/// Reads the dates and titles of the indexed notes `rowids` and orders them newest first, ties by
/// title and rowid (all descending), as the walk of NoteText_newest does.
bool readDated(sqlite3* db, const std::vector<qint64>& rowids, const Occurrence& occurrence,
               std::vector<DatedRow>* rows) {
    rows->reserve(rowids.size());
    Statement note(db, "SELECT createdAt, title FROM NoteText WHERE rowid = ?");
    for (const qint64 rowid : rowids) {
        note.reset();
        note.bind(1, rowid);
        if (note.next()) {
            const QByteArrayView title = note.blob(1);
            rows->push_back({rowid, note.text(0), title.toByteArray(), occurrence.in(title)});
        } else if (note.failed()) {
            return false;
        }
    }
    std::sort(rows->begin(), rows->end(), [](const DatedRow& a, const DatedRow& b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt.toUtf8() > b.createdAt.toUtf8();
        if (a.title != b.title)
            return a.title > b.title;
        return a.rowid > b.rowid;
    });
    return true;
}

/// Runs `work` in one write transaction; rolls back when it fails.
template <typename Work> bool inTransaction(sqlite3* db, Work work) {
    if (!exec(db, "BEGIN IMMEDIATE"))
        return false;
    if (!work()) {
        exec(db, "ROLLBACK");
        return false;
    }
    if (!exec(db, "COMMIT")) {
        exec(db, "ROLLBACK");
        return false;
    }
    return true;
}

} // namespace

QStringList NoteContentIndex::clearStatements() {
    return {QStringLiteral("DELETE FROM NoteTextPending"),
            QStringLiteral("DELETE FROM NoteText"),
            QStringLiteral("INSERT INTO NoteTextIndex (NoteTextIndex) VALUES ('delete-all')"),
            QStringLiteral("INSERT INTO NoteTextPairs (NoteTextPairs) VALUES ('delete-all')"),
            QStringLiteral("DELETE FROM NoteTextWords"),
            QStringLiteral("DELETE FROM NoteTextBuild")};
}

bool NoteContentIndex::attach(sqlite3* db, core::Error* error) {
    if (sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                   containsIgnoringCase, nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = failure(db, QStringLiteral("The search could not be prepared"));
        return false;
    }
    // A reader of the store (which brings nothing up to date) may be the first to search a store
    // of an older layout, which may lack some of the index's tables.
    core::Error updating;
    if (!StoreSchema::notes().bringUpToDate(db, &updating)) {
        *error = updating;
        error->description = QStringLiteral("The search could not be prepared: ") + updating.description;
        return false;
    }
    return true;
}

bool NoteContentIndex::catchUp(sqlite3* db, const Progress& progress, const Stop& stop, core::Error* error,
                               bool build) {
    bool started = false;
    bool complete = false;
    {
        Statement state(db, "SELECT complete FROM NoteTextBuild WHERE EXISTS"
                            " (SELECT 1 FROM NoteTextFormat WHERE version = ?)");
        state.bind(1, qint64(formatVersion));
        if (state.next()) {
            started = true;
            complete = state.integer(0) != 0;
        } else if (state.failed()) {
            *error = failure(db, QStringLiteral("The search index could not be read"));
            return false;
        }
    }
    if (!complete && !build)
        return true;
    if (!started) {
        // Everything pending is covered by the build, which reads every note.
        const bool begun = inTransaction(db, [db] {
            for (const QString& sql : clearStatements()) {
                if (!exec(db, sql.toUtf8().constData()))
                    return false;
            }
            Statement format(db, "INSERT INTO NoteTextFormat (version) VALUES (?)");
            format.bind(1, qint64(formatVersion));
            return exec(db, "DELETE FROM NoteTextFormat;"
                            " INSERT INTO NoteTextBuild (builtUpTo, complete) VALUES (0, 0);") &&
                   format.run();
        });
        if (!begun) {
            *error = failure(db, QStringLiteral("The search index could not be started"));
            return false;
        }
    }
    if (!complete) {
        qint64 total = 0;
        qint64 done = 0;
        {
            Statement count(db, "SELECT (SELECT count(*) FROM NoteListCD), (SELECT count(*) FROM NoteText)");
            if (count.next()) {
                total = count.integer(0);
                done = count.integer(1);
            }
        }
        if (progress)
            progress(done, total);
        QSet<QString> knownWords;
        for (bool finished = false; !finished;) {
            if (stop && stop())
                return false;
            const bool ok = inTransaction(db, [&] {
                qint64 from = 0;
                {
                    Statement state(db, "SELECT builtUpTo FROM NoteTextBuild");
                    if (!state.next())
                        return false;
                    from = state.integer(0);
                }
                Statement notes(db, "SELECT rowid, id, title, createdAt, folderId, content FROM NoteListCD"
                                    " WHERE rowid > ? ORDER BY rowid LIMIT ?");
                notes.bind(1, from).bind(2, qint64(rowsPerTransaction));
                int read = 0;
                qint64 characters = 0;
                bool more = false;
                while (notes.next()) {
                    if (characters >= charactersPerTransaction) {
                        more = true; // the rest in the next transaction
                        break;
                    }
                    ++read;
                    from = notes.integer(0);
                    if (!removeRow(db, from) || !addRow(db, notes, &characters, &knownWords))
                        return false;
                }
                if (notes.failed())
                    return false;
                done += read;
                finished = !more && read < rowsPerTransaction;
                Statement mark(db, "UPDATE NoteTextBuild SET builtUpTo = ?, complete = ?");
                mark.bind(1, from).bind(2, qint64(finished ? 1 : 0));
                return mark.run();
            });
            if (!ok) {
                *error = failure(db, QStringLiteral("The search index could not be built"));
                return false;
            }
            if (progress)
                progress(std::min(done, total), total);
        }
    }

    // The notes changed since the last catch-up.
    for (;;) {
        if (stop && stop())
            return false;
        {
            Statement any(db, "SELECT EXISTS (SELECT 1 FROM NoteTextPending)");
            if (!any.next()) {
                *error = failure(db, QStringLiteral("The search index could not be read"));
                return false;
            }
            if (any.integer(0) == 0)
                return true;
        }
        QSet<QString> knownWords;
        const bool ok = inTransaction(db, [db, &knownWords] {
            Statement pending(db, "SELECT noteRowId FROM NoteTextPending ORDER BY noteRowId LIMIT ?");
            pending.bind(1, qint64(rowsPerTransaction));
            QList<qint64> rows;
            while (pending.next())
                rows.append(pending.integer(0));
            if (pending.failed())
                return false;
            qint64 characters = 0;
            for (const qint64 rowid : rows) {
                if (characters >= charactersPerTransaction)
                    break; // the rest in the next transaction
                if (!removeRow(db, rowid))
                    return false;
                Statement note(
                    db,
                    "SELECT rowid, id, title, createdAt, folderId, content FROM NoteListCD WHERE rowid = ?");
                note.bind(1, rowid);
                if (note.next() && !addRow(db, note, &characters, &knownWords))
                    return false;
                if (note.failed())
                    return false;
                Statement clear(db, "DELETE FROM NoteTextPending WHERE noteRowId = ?");
                clear.bind(1, rowid);
                if (!clear.run())
                    return false;
            }
            return true;
        });
        if (!ok) {
            *error = failure(db, QStringLiteral("The search index could not catch up"));
            return false;
        }
    }
}

bool NoteContentIndex::search(sqlite3* db, const QString& query, QList<NoteSearchHit>* hits,
                              core::Error* error) {
    if (query.isEmpty())
        return true;
    const Occurrence occurrence(query);

    // Title matches newest first, then the other notes whose words match, newest first: the
    // notes to show, by rowid.
    QList<qint64> titled;
    QList<qint64> worded;
    const auto fail = [&] {
        *error = failure(db, QStringLiteral("The notes could not be searched"));
        hits->clear();
        return false;
    };
    Statement words(db, "SELECT body FROM NoteText WHERE rowid = ?");
    // Whether the words of note `rowid` contain the query; nullopt on failure.
    const auto inWords = [&](qint64 rowid) -> std::optional<bool> {
        words.reset();
        words.bind(1, rowid);
        if (words.next())
            return occurrence.in(words.blob(0));
        if (words.failed())
            return std::nullopt;
        return false;
    };

    // The notes that can hold the query, when they are known ("holding", ascending): those with
    // its word pairs, or else, when they are few, those with every trigram of it. Few of them are
    // sorted by date; when there are many, the notes are read newest first instead, and the walk
    // stops early.
    const std::optional<PairQuery> pairs = pairQuery(db, query);
    if (!pairs)
        return fail();
    if (pairs->none)
        return true;
    const QString trigrams = trigramQuery(query);
    std::vector<qint64> holding;
    bool restricted = false;
    // The notes whose titles can hold the query, when the pairs tell (and there are many notes).
    std::optional<std::vector<qint64>> titleHolding;
    if (!pairs->match.isEmpty()) {
        if (!rowsMatching(db, "SELECT rowid FROM NoteTextPairs WHERE NoteTextPairs MATCH ?", pairs->match,
                          &holding))
            return fail();
        restricted = true;
        if (holding.size() > size_t(sortedCandidates)) {
            titleHolding.emplace();
            if (!rowsMatching(db, "SELECT rowid FROM NoteTextPairs WHERE NoteTextPairs MATCH ?",
                              pairs->titleMatch, &*titleHolding))
                return fail();
        }
    } else if (!trigrams.isEmpty()) {
        if (!rowsMatching(db, "SELECT rowid FROM NoteTextIndex WHERE NoteTextIndex MATCH ? LIMIT ?", trigrams,
                          &holding, sortedCandidates + 1))
            return fail();
        restricted = holding.size() <= size_t(sortedCandidates);
        if (!restricted)
            holding.clear();
    }

    if (restricted && holding.size() <= size_t(sortedCandidates)) {
        std::vector<DatedRow> rows;
        if (!readDated(db, holding, occurrence, &rows))
            return fail();
        for (const DatedRow& row : rows) {
            if (row.titleMatch && titled.size() < maximumHits)
                titled.append(row.rowid);
        }
        for (const DatedRow& row : rows) {
            if (titled.size() + worded.size() >= maximumHits)
                break;
            if (row.titleMatch)
                continue;
            const std::optional<bool> match = inWords(row.rowid);
            if (!match)
                return fail();
            if (*match)
                worded.append(row.rowid);
        }
    } else {
        if (titleHolding) {
            std::vector<DatedRow> rows;
            if (!readDated(db, *titleHolding, occurrence, &rows))
                return fail();
            for (const DatedRow& row : rows) {
                if (row.titleMatch && titled.size() < maximumHits)
                    titled.append(row.rowid);
            }
        }
        // With the title matches known, the walk looks for the others only, and stops at the most
        // shown; else it has to read every title.
        const bool titlesKnown = titleHolding.has_value();
        Statement newest(db, "SELECT rowid, title FROM NoteText INDEXED BY NoteText_newest"
                             " ORDER BY createdAt DESC, title DESC, rowid DESC");
        // Reading the words of every note is slow when many hold the query's trigrams but few the
        // query: when the hits come too slowly, only the notes holding them are read from then on.
        int read = 0;
        while ((titlesKnown ? titled.size() + worded.size() : titled.size()) < maximumHits && newest.next()) {
            const qint64 rowid = newest.integer(0);
            if (restricted && !std::binary_search(holding.cbegin(), holding.cend(), rowid))
                continue;
            if (occurrence.in(newest.blob(1))) {
                if (!titlesKnown)
                    titled.append(rowid);
            } else if (worded.size() < maximumHits) {
                const auto slow = [&] {
                    const qint64 missing = maximumHits - titled.size() - worded.size();
                    return missing * read / (worded.size() + 1) > 4 * wordsReadUnrestricted;
                };
                if (++read == wordsReadUnrestricted && !restricted && !trigrams.isEmpty() && slow()) {
                    if (!rowsMatching(db, "SELECT rowid FROM NoteTextIndex WHERE NoteTextIndex MATCH ?",
                                      trigrams, &holding))
                        return fail();
                    restricted = true;
                    if (!std::binary_search(holding.cbegin(), holding.cend(), rowid))
                        continue;
                }
                const std::optional<bool> match = inWords(rowid);
                if (!match)
                    return fail();
                if (*match)
                    worded.append(rowid);
            }
        }
        if (newest.failed())
            return fail();
        worded.resize(std::min<qsizetype>(worded.size(), maximumHits - titled.size()));
    }

    Statement note(db, "SELECT id, title, createdAt, folderId, body FROM NoteText WHERE rowid = ?");
    for (const QList<qint64>* group : {&titled, &worded}) {
        for (const qint64 rowid : *group) {
            note.reset();
            note.bind(1, rowid);
            if (!note.next()) {
                if (note.failed())
                    return fail();
                continue;
            }
            NoteSearchHit hit;
            hit.id = note.text(0);
            hit.title = note.text(1);
            hit.createdDate = note.text(2);
            hit.folderId = note.text(3);
            hit.titleMatch = group == &titled;
            makeSnippet(note.text(4), query, &hit);
            hits->append(hit);
        }
    }
    return true;
}

QString NoteContentIndex::trigramQuery(const QString& query) {
    // The index splits text into runs of three characters (code points), ignoring case; every
    // run of the query has to be in a matching note.
    const QList<uint> points = query.toUcs4();
    QStringList runs;
    for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
        const QString run = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
        const QString quoted = QLatin1Char('"') +
                               QString(run).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                               QLatin1Char('"');
        if (!runs.contains(quoted))
            runs.append(quoted);
    }
    return runs.join(QStringLiteral(" AND "));
}

void NoteContentIndex::makeSnippet(const QString& text, const QString& query, NoteSearchHit* hit) {
    const qsizetype at = query.isEmpty() ? -1 : text.indexOf(query, 0, Qt::CaseInsensitive);
    if (at < 0) {
        hit->snippet = text.size() > snippetLength ? text.left(snippetLength) + QChar(0x2026) : text;
        hit->matchStart = 0;
        hit->matchLength = 0;
        return;
    }
    qsizetype start = std::max<qsizetype>(0, at - snippetLead);
    if (start > 0) {
        // Start at a word where one begins close by.
        const qsizetype space = text.indexOf(QLatin1Char(' '), start);
        if (space >= 0 && space < at && space - start < 15)
            start = space + 1;
    }
    const qsizetype length = std::max<qsizetype>(snippetLength, at - start + query.size() + 20);
    const QString lead = start > 0 ? QString(QChar(0x2026)) : QString();
    const QString tail = start + length < text.size() ? QString(QChar(0x2026)) : QString();
    hit->snippet = lead + text.mid(start, length) + tail;
    hit->matchStart = lead.size() + at - start;
    hit->matchLength = query.size();
}

} // namespace tivra::data

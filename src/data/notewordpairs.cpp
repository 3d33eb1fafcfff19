#include "data/notewordpairs.h"

#include <algorithm>
#include <vector>

namespace tivra::data {

namespace {

// Tokens are hashes of this many bits: enough that unrelated pairs rarely share one, few enough
// that a store of many different words keeps a small dictionary of tokens.
constexpr int tokenBits = 24;

quint32 pairHash(const QString& first, const QString& second) {
    // FNV-1a over both words' UTF-8: the same in every run and every version, as the stored index
    // needs.
    quint64 hash = 14695981039346656037ull;
    const auto add = [&hash](const QByteArray& bytes) {
        for (const char c : bytes) {
            hash ^= quint8(c);
            hash *= 1099511628211ull;
        }
    };
    add(first.toUtf8());
    hash ^= 0x1f;
    hash *= 1099511628211ull;
    add(second.toUtf8());
    return quint32((hash ^ (hash >> 32)) & ((1u << tokenBits) - 1));
}

QString render(quint32 hash, bool inTitle) {
    // Lower-case letters and digits: one token for the index's ASCII tokenizer. A title's tokens
    // are one character longer.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
    QString token = inTitle ? QStringLiteral("t") : QString();
    for (int bits = 0; bits < tokenBits; bits += 5) {
        token.append(QLatin1Char(alphabet[hash & 31]));
        hash >>= 5;
    }
    return token;
}

/// Adds the distinct tokens of the pairs of `text` to `tokens`.
void addTokens(const QString& text, bool inTitle, QString* tokens) {
    const QStringList words = NoteWordPairs::words(text);
    std::vector<quint32> hashes;
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        hashes.push_back(pairHash(words.at(i), words.at(i + 1)));
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    for (const quint32 hash : hashes) {
        if (!tokens->isEmpty())
            tokens->append(QLatin1Char(' '));
        tokens->append(render(hash, inTitle));
    }
}

} // namespace

bool NoteWordPairs::isWordCharacter(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

QStringList NoteWordPairs::words(const QString& text) {
    const QString folded = text.toCaseFolded();
    QStringList words;
    qsizetype start = -1;
    for (qsizetype at = 0, next = 0; at < folded.size(); at = next) {
        char32_t c = folded.at(at).unicode();
        next = at + 1;
        if (QChar::isHighSurrogate(c) && next < folded.size() && folded.at(next).isLowSurrogate())
            c = QChar::surrogateToUcs4(folded.at(at), folded.at(next++));
        const bool inWord = isWordCharacter(c);
        if (inWord && start < 0)
            start = at;
        else if (!inWord && start >= 0) {
            words.append(folded.mid(start, at - start));
            start = -1;
        }
    }
    if (start >= 0)
        words.append(folded.mid(start));
    return words;
}

QString NoteWordPairs::tokens(const QString& title, const QString& body) {
    QString tokens;
    addTokens(title, true, &tokens);
    addTokens(body, false, &tokens);
    return tokens;
}

QString NoteWordPairs::token(const QString& first, const QString& second, bool inTitle) {
    return render(pairHash(first, second), inTitle);
}

QString NoteWordPairs::backwards(const QString& word) {
    QList<uint> points = word.toUcs4();
    std::reverse(points.begin(), points.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

} // namespace tivra::data

/*
 * Turns a note's HTML into plain text in one forward pass, without building a document tree. At
 * each position the scanner skips a comment, tag or script block, decodes a character reference,
 * or takes one character as text. All text goes through one helper that shares a pending-space
 * flag with the tag handling, so white space and block boundaries together give at most one space.
 * Unclosed markup drops the rest of the input.
 */
#include "data/notebodytext.h"

#include <QHash>
#include <QSet>

namespace tivra::data {

namespace {

// Elements that end a line or a cell: their tags separate words.
const QSet<QString>& separatingTags() {
    static const QSet<QString> tags{
        QStringLiteral("p"),          QStringLiteral("div"),     QStringLiteral("br"),
        QStringLiteral("li"),         QStringLiteral("ul"),      QStringLiteral("ol"),
        QStringLiteral("tr"),         QStringLiteral("td"),      QStringLiteral("th"),
        QStringLiteral("table"),      QStringLiteral("tbody"),   QStringLiteral("thead"),
        QStringLiteral("h1"),         QStringLiteral("h2"),      QStringLiteral("h3"),
        QStringLiteral("h4"),         QStringLiteral("h5"),      QStringLiteral("h6"),
        QStringLiteral("blockquote"), QStringLiteral("pre"),     QStringLiteral("hr"),
        QStringLiteral("img"),        QStringLiteral("section"), QStringLiteral("article"),
        QStringLiteral("header"),     QStringLiteral("footer"),  QStringLiteral("dd"),
        QStringLiteral("dt"),         QStringLiteral("caption"), QStringLiteral("figure"),
    };
    return tags;
}

QString decodeReference(const QString& name) {
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = name.startsWith(QStringLiteral("#x"), Qt::CaseInsensitive)
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        // Zero, values above the Unicode range and lone surrogate halves are not characters; the
        // null string tells the caller to keep the reference as typed.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString();
        const char32_t ch = code;
        return QString::fromUcs4(&ch, 1);
    }
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QStringLiteral(" ")},
    };
    // An unknown name gives a null string, as a bad number does.
    return named.value(name.toLower());
}

} // namespace

QString NoteBodyText::fromHtml(const QString& html) {
    QString out;
    out.reserve(html.size() / 2);
    bool pendingSpace = false;
    auto appendChar = [&](QChar ch) {
        if (ch.isSpace()) {
            // The space is only noted here and written before the next visible character, so none
            // appears at the start or end of the result.
            pendingSpace = !out.isEmpty();
            return;
        }
        if (pendingSpace)
            out.append(QLatin1Char(' '));
        pendingSpace = false;
        out.append(ch);
    };
    auto append = [&](const QString& text) {
        for (const QChar ch : text)
            appendChar(ch);
    };

    const qsizetype size = html.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar ch = html.at(i);
        if (ch == QLatin1Char('<')) {
            if (html.mid(i, 4) == QStringLiteral("<!--")) {
                const qsizetype end = html.indexOf(QStringLiteral("-->"), i + 4);
                i = end < 0 ? size : end + 3;
                continue;
            }
            // The tag's name, then skip to its end, minding quoted attribute values.
            qsizetype j = i + 1;
            if (j < size && html.at(j) == QLatin1Char('/'))
                ++j;
            const qsizetype nameStart = j;
            while (j < size && (html.at(j).isLetterOrNumber()))
                ++j;
            const QString name = html.mid(nameStart, j - nameStart).toLower();
            // In "a < b" no name follows the "<", so it is kept as text; "<!" and "<?" also have
            // no name but are skipped as tags.
            if (name.isEmpty() && !(i + 1 < size && (html.at(i + 1) == QLatin1Char('!') ||
                                                     html.at(i + 1) == QLatin1Char('?')))) {
                append(QStringLiteral("<")); // a lone "<" is text
                ++i;
                continue;
            }
            // A ">" inside quotes does not end the tag: <a title="x>y"> runs to its last
            // character.
            QChar quote;
            while (j < size) {
                const QChar c = html.at(j);
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('>')) {
                    break;
                }
                ++j;
            }
            const bool closing = html.at(i + 1) == QLatin1Char('/');
            i = j < size ? j + 1 : size;
            // The content is skipped unparsed up to the matching end tag, so a "<" or "&" in a
            // script never reaches the text.
            if (!closing && (name == QStringLiteral("script") || name == QStringLiteral("style"))) {
                const qsizetype end = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
                if (end < 0) {
                    i = size;
                } else {
                    const qsizetype close = html.indexOf(QLatin1Char('>'), end);
                    i = close < 0 ? size : close + 1;
                }
                pendingSpace = !out.isEmpty();
                continue;
            }
            // Other tags leave the flag as it is, which joins the text around them;
            // "<p>a</p><p>b</p>" sets it repeatedly but gives "a b".
            if (separatingTags().contains(name))
                pendingSpace = !out.isEmpty();
            continue;
        }
        if (ch == QLatin1Char('&')) {
            qsizetype j = i + 1;
            // At most 10 characters are read as a name, so a stray "&" costs little. For "&amp;"
            // at 0, j stops at 4, the name is "amp" and reading resumes at 5.
            while (j < size && j - i <= 10 &&
                   (html.at(j).isLetterOrNumber() || html.at(j) == QLatin1Char('#')))
                ++j;
            if (j < size && html.at(j) == QLatin1Char(';') && j > i + 1) {
                const QString decoded = decodeReference(html.mid(i + 1, j - i - 1));
                if (!decoded.isNull()) {
                    // Decoded text is not scanned again, so "&amp;lt;" gives "&lt;" and
                    // "&lt;b&gt;" shows as "<b>" instead of acting as a tag.
                    append(decoded);
                    i = j + 1;
                    continue;
                }
            }
        }
        // An "&" that starts no known reference also lands here and stays as typed.
        appendChar(ch);
        ++i;
    }
    return out;
}

} // namespace tivra::data

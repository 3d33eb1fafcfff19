#include "data/notepreview.h"

#include "data/textclusters.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace tivra::data {

namespace {

/// Steps 1 to 5 of the preview: the text before it is cut.
QString plainText(const QString& content) {
    static const QRegularExpression tag(QStringLiteral("<.*?>"));
    static const QRegularExpression whiteSpaceRun(QStringLiteral("\\s+"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    // Applied in this fixed order: "&amp;lt;" therefore becomes "&lt;", not "<".
    static const std::array<std::pair<QString, QString>, 7> replacements{{
        {QStringLiteral(" "), QStringLiteral("_")},
        {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},
        {QStringLiteral("&amp;"), QStringLiteral("&")},
        {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&apos;"), QStringLiteral("'")},
        {QStringLiteral("&nbsp;"), QStringLiteral("_")},
    }};

    QString text = content;
    if (tag.isValid())
        text.remove(tag);
    for (const auto& [from, to] : replacements)
        text.replace(from, to);
    text = text.trimmed();
    text.replace(whiteSpaceRun, QStringLiteral(" "));
    text.remove(QStringLiteral("<br>"));
    return text;
}

/// The first `length` code units of `content`, shortened so that no tag is cut open: it ends
/// before the first "<" that no ">" follows.
QString withoutOpenTag(const QString& content, qsizetype length) {
    if (length > 0 && content.at(length - 1).isHighSurrogate())
        --length;
    QString part = content.left(length);
    const qsizetype open = part.indexOf(QLatin1Char('<'), part.lastIndexOf(QLatin1Char('>')) + 1);
    if (open >= 0)
        part.truncate(open);
    return part;
}

} // namespace

QString NotePreview::text(const QString& content) {
    if (content.isEmpty())
        return QString();
    // The preview is the first few characters: for a long content, a beginning whose text runs
    // well past them gives the same preview as the whole. What lies beyond a cut can only change
    // the last few characters of the beginning's text (an entity, a tag's remains, white space
    // or a character cut in two at the joint), and the margin keeps them out of the preview.
    constexpr int margin = 24;
    for (qsizetype length = 4096; length < content.size(); length *= 8) {
        const QString text = plainText(withoutOpenTag(content, length));
        if (TextClusters::longerThan(text, maxLength + margin))
            return TextClusters::left(text, maxLength) + QStringLiteral("...");
    }
    const QString text = plainText(content);
    if (TextClusters::longerThan(text, maxLength))
        return TextClusters::left(text, maxLength) + QStringLiteral("...");
    return text;
}

} // namespace tivra::data

#include "data/notepreview.h"

#include "data/textclusters.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace tivra::data {

QString NotePreview::text(const QString& content) {
    if (content.isEmpty())
        return QString();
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
    if (TextClusters::longerThan(text, maxLength))
        return TextClusters::left(text, maxLength) + QStringLiteral("...");
    return text;
}

} // namespace tivra::data

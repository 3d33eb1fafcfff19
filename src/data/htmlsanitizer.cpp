#include "data/htmlsanitizer.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <gumbo.h>

namespace tivra::data {

namespace {

QSet<QString> textSet(const QJsonValue& value) {
    QSet<QString> set;
    for (const QJsonValue& item : value.toArray())
        set.insert(item.toString());
    return set;
}

/// The allow-list in the form the walk needs.
struct Rules {
    QSet<QString> elements;
    QSet<QString> dropped;
    QHash<QString, QSet<QString>> attributes; // "*" for every element
    QSet<QString> linkSchemes;
    QStringList mailtoParameters;
    QRegularExpression imageSource;
    QSet<QString> styleProperties;
    QSet<QString> styleFunctions;

    static const Rules& shared() {
        static const Rules rules = [] {
            Rules made;
            const QJsonObject list = HtmlSanitizer::allowList();
            made.elements = textSet(list.value(QStringLiteral("elements")));
            made.dropped = textSet(list.value(QStringLiteral("droppedWithContent")));
            const QJsonObject attributes = list.value(QStringLiteral("attributes")).toObject();
            for (auto it = attributes.begin(); it != attributes.end(); ++it)
                made.attributes.insert(it.key(), textSet(it.value()));
            made.linkSchemes = textSet(list.value(QStringLiteral("linkSchemes")));
            for (const QJsonValue& name : list.value(QStringLiteral("mailtoParameters")).toArray())
                made.mailtoParameters << name.toString();
            made.imageSource = QRegularExpression(list.value(QStringLiteral("imageSource")).toString(),
                                                  QRegularExpression::CaseInsensitiveOption);
            made.styleProperties = textSet(list.value(QStringLiteral("styleProperties")));
            made.styleFunctions = textSet(list.value(QStringLiteral("styleFunctions")));
            return made;
        }();
        return rules;
    }
};

const QSet<QString> voidElements{QStringLiteral("br"), QStringLiteral("hr"), QStringLiteral("img"),
                                 QStringLiteral("col")};

QString escapeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case 0xa0:
            out += QLatin1String("&nbsp;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString escapeAttribute(const QString& text) {
    QString out = escapeText(text);
    out.replace(u'"', QLatin1String("&quot;"));
    return out;
}

/// Markup inside an attribute is never rich text; it is how mutation tricks smuggle tags.
bool holdsMarkup(const QString& value) {
    static const QRegularExpression markup(QStringLiteral("</?[a-z!?]"),
                                           QRegularExpression::CaseInsensitiveOption);
    return markup.match(value).hasMatch();
}

QString attributeValue(const QString& element, const QString& name, const QString& value) {
    const Rules& rules = Rules::shared();
    if (holdsMarkup(value))
        return {};
    if (name == QLatin1String("style"))
        return HtmlSanitizer::sanitizeStyle(value);
    if (element == QLatin1String("a") && name == QLatin1String("href"))
        return HtmlSanitizer::sanitizeLink(value);
    if (element == QLatin1String("img") && name == QLatin1String("src"))
        return rules.imageSource.match(value).hasMatch() ? value : QString();
    return value;
}

class Writer {
public:
    QString out;

    void children(const GumboVector& nodes) {
        for (unsigned i = 0; i < nodes.length; ++i)
            node(static_cast<const GumboNode*>(nodes.data[i]));
    }

private:
    void node(const GumboNode* node) {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            out += escapeText(QString::fromUtf8(node->v.text.text));
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            element(node->v.element);
            break;
        default: // comments, the document
            break;
        }
    }

    void element(const GumboElement& element) {
        QString name;
        if (element.tag == GUMBO_TAG_UNKNOWN) {
            GumboStringPiece piece = element.original_tag;
            gumbo_tag_from_original_text(&piece);
            name = QString::fromUtf8(piece.data, int(piece.length)).toLower();
        } else {
            name = QString::fromUtf8(gumbo_normalized_tagname(element.tag));
        }
        const Rules& rules = Rules::shared();
        // Only HTML elements: an <svg> or <math> subtree is dropped whole, whatever it holds.
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML || rules.dropped.contains(name) ||
            element.tag == GUMBO_TAG_TEMPLATE)
            return;
        if (!rules.elements.contains(name)) {
            children(element.children); // unknown or unwanted: its content stays
            return;
        }
        out += u'<' + name;
        const QSet<QString> common = rules.attributes.value(QStringLiteral("*"));
        const QSet<QString> own = rules.attributes.value(name);
        QSet<QString> written;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const QString attributeName = QString::fromUtf8(attribute->name).toLower();
            if ((!common.contains(attributeName) && !own.contains(attributeName)) ||
                written.contains(attributeName))
                continue;
            const QString value = attributeValue(name, attributeName, QString::fromUtf8(attribute->value));
            if (value.isEmpty())
                continue;
            written.insert(attributeName);
            out += u' ' + attributeName + QLatin1String("=\"") + escapeAttribute(value) + u'"';
        }
        out += u'>';
        if (voidElements.contains(name))
            return;
        children(element.children);
        out += QLatin1String("</") + name + u'>';
    }
};

} // namespace

const QJsonObject& HtmlSanitizer::allowList() {
    static const QJsonObject list = [] {
        QFile file(QStringLiteral(":/sanitizer/allowlist.json"));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return list;
}

namespace {
/// One pass: `html` parsed and written again with only what the allow-list keeps.
QString sanitizeOnce(const QString& html) {
    // Parsed as the body of a document, so that head-only elements stay where they were written.
    const QByteArray document = "<!DOCTYPE html><html><head></head><body>" + html.toUtf8();
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, document.constData(), size_t(document.size()));
    Writer writer;
    const GumboNode* root = output->root;
    for (unsigned i = 0; i < root->v.element.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(root->v.element.children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY)
            writer.children(child->v.element.children);
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return writer.out;
}
} // namespace

QString HtmlSanitizer::sanitize(const QString& html) {
    // The tree a parser builds is not always one that its written form builds again: misnested
    // formatting tags can leave a heading inside a heading, and so can leaving an unknown element
    // out. A parser reads that as two headings one after the other, so what the sanitizer writes
    // is read again until it stays as it is: what is stored is what any reader of it builds.
    QString clean = sanitizeOnce(html);
    for (int again = 0; again < 4; ++again) {
        QString next = sanitizeOnce(clean);
        if (next == clean)
            break;
        clean = std::move(next);
    }
    return clean;
}

QString HtmlSanitizer::sanitizeStyle(const QString& style) {
    const Rules& rules = Rules::shared();
    static const QRegularExpression propertyName(QStringLiteral("^[a-z-]+$"));
    static const QRegularExpression function(QStringLiteral("([A-Za-z_-][A-Za-z0-9_-]*)\\s*\\("));
    static const QRegularExpression forbidden(QStringLiteral("[\\\\<>{}@!&`]|/\\*|\\*/|[\\x00-\\x1f\\x7f]"));
    QStringList kept;
    for (const QString& declaration : style.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0)
            continue;
        const QString name = declaration.left(colon).trimmed().toLower();
        const QString value = declaration.mid(colon + 1).trimmed();
        if (value.isEmpty() || !propertyName.match(name).hasMatch() ||
            !rules.styleProperties.contains(name) || forbidden.match(value).hasMatch())
            continue;
        // Every parenthesis must open a call of an allowed function: "url (", "(" alone and
        // nested parentheses are refused with the functions not listed.
        bool allowed = value.count(u'(') == value.count(u')');
        qsizetype calls = 0;
        for (auto it = function.globalMatch(value); allowed && it.hasNext(); ++calls)
            allowed = rules.styleFunctions.contains(it.next().captured(1).toLower());
        if (calls != value.count(u'('))
            allowed = false;
        if (allowed)
            kept << name + QStringLiteral(": ") + value + u';';
    }
    // The form the browser writes for the styles the editor sets ("text-align: center;").
    return kept.join(u' ');
}

QString HtmlSanitizer::sanitizeLink(const QString& href) {
    const Rules& rules = Rules::shared();
    const QString address = href.trimmed();
    const qsizetype colon = address.indexOf(u':');
    if (colon <= 0)
        return {};
    const QString scheme = address.left(colon).toLower();
    if (!rules.linkSchemes.contains(scheme))
        return {};
    if (scheme != QLatin1String("mailto"))
        return address;
    // mailto:to?field=value&...: only the allowed fields stay, in the order given.
    const qsizetype question = address.indexOf(u'?');
    if (question < 0)
        return address;
    const QUrlQuery query(address.mid(question + 1));
    QStringList fields;
    for (const auto& [field, value] : query.queryItems(QUrl::FullyEncoded)) {
        if (rules.mailtoParameters.contains(field.toLower()))
            fields << field + u'=' + value;
    }
    const QString head = address.left(question);
    return fields.isEmpty() ? head : head + u'?' + fields.join(u'&');
}

} // namespace tivra::data

/*
 * Builds the JSON text directly in list order, where QJsonObject would sort the keys. Keys and
 * values share the same escaping, and a repeated key is written each time.
 */
#include "core/orderedjson.h"

namespace tivra::core {

namespace {

// Tests single UTF-16 units; the surrogate pairs of characters above U+FFFF fall outside these
// ranges and pass through unchanged.
bool mustEscape(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

QByteArray quoted(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (mustEscape(c.unicode()))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out.toUtf8();
}

} // namespace

QByteArray toOrderedJson(const OrderedFields& fields) {
    QByteArray out = "{";
    // No comma precedes the first field, so an empty list gives "{}".
    bool first = true;
    for (const auto& [key, value] : fields) {
        if (!first)
            out += ',';
        first = false;
        out += quoted(key) + ':' + quoted(value);
    }
    out += '}';
    return out;
}

} // namespace tivra::core

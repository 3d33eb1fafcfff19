#pragma once

#include <QJsonObject>
#include <QString>

namespace tivra::data {

/// Cleans note HTML that comes from outside the editor (the command-line tool, the cloud) and
/// HTML written out (export). The HTML is parsed (gumbo, the HTML5 algorithm browsers use) and
/// written again holding only what the allow-list (":/sanitizer/allowlist.json", which the editor
/// page's own sanitizer reads too) permits: its elements (others are unwrapped, or dropped with
/// their content when listed so), their attributes, links to http, https and mailto (mailto with
/// only its to, cc, subject and body fields), embedded pictures as data URLs, and style
/// declarations whose property is listed and whose value has no escape, comment or function
/// other than the colour functions (so no url(), var() or expression()). Comments and
/// processing instructions go. The result is stable: sanitizing it again changes nothing.
class HtmlSanitizer final {
public:
    /// `html` with everything outside the allow-list removed.
    static QString sanitize(const QString& html);
    /// A style attribute's value with only the allowed declarations, "name: value; ...;".
    static QString sanitizeStyle(const QString& style);
    /// An allowed link address (trimmed; mailto reduced to its allowed fields), or empty.
    static QString sanitizeLink(const QString& href);
    /// The allow-list.
    static const QJsonObject& allowList();
};

} // namespace tivra::data

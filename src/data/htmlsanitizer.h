#pragma once

#include "core/result.h"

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
///
/// Its cost is bounded whatever the markup: markup past the bounds below is refused, never
/// flattened or cut, so nothing of a note is lost silently. The tags and the attributes of each
/// tag are counted before anything is parsed, the parse keeps no parse errors and its memory is
/// capped, and the tree is walked without recursion. The editor page's own markup stays within
/// the depth bound (it flattens deeper markup).
class HtmlSanitizer final {
public:
    /// Elements nested deeper than this in a note are refused. Browsers stop nesting at 512 (from
    /// the document), and the editor page's DOMPurify removes elements from about 500 with their
    /// text; the page flattens deeper markup at this same bound ("maxDepth" in the allow-list).
    static constexpr int maxDepth = 490;
    /// Markup with more tags than this (start, end and comment tags) is refused.
    static constexpr qsizetype maxTags = 250000;
    /// A tag with more attributes than this is refused.
    static constexpr int maxAttributes = 256;
    /// The parse of markup of `bytes` UTF-8 bytes may use this much memory; markup that needs
    /// more is refused.
    static constexpr qsizetype parseMemoryLimit(qsizetype bytes) { return (48 << 20) + 8 * bytes; }

    /// `html` with everything outside the allow-list removed; markup past the bounds is refused
    /// with an error naming the bound (domain "HtmlSanitizer"). Any thread.
    static core::Result<QString> sanitize(const QString& html);
    /// A style attribute's value with only the allowed declarations, "name: value; ...;".
    static QString sanitizeStyle(const QString& style);
    /// An allowed link address (trimmed; mailto reduced to its allowed fields), or empty.
    static QString sanitizeLink(const QString& href);
    /// The allow-list.
    static const QJsonObject& allowList();
};

} // namespace tivra::data

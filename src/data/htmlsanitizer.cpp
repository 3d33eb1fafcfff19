#include "data/htmlsanitizer.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace tivra::data {

namespace {

QSet<QString> textSet(const QJsonValue& value) {
    QSet<QString> set;
    for (const QJsonValue& item : value.toArray())
        set.insert(item.toString());
    return set;
}

/// What the writer does with an element.
enum class Action { Keep, Unwrap, Drop };

/// The allow-list in the form the walk needs: per element name (gumbo's lower-case name) what
/// is done with it and which attributes it keeps.
struct Rules {
    QHash<QByteArray, Action> actions;
    std::vector<Action> actionOfTag;                // by GumboTag, for the tags gumbo knows
    QHash<QByteArray, QSet<QByteArray>> attributes; // every kept element's own and the common ones
    QSet<QString> linkSchemes;
    QStringList mailtoParameters;
    QRegularExpression imageSource;
    QSet<QString> styleProperties;
    QSet<QString> styleFunctions;

    static const Rules& shared() {
        static const Rules rules = [] {
            Rules made;
            const QJsonObject list = HtmlSanitizer::allowList();
            const QJsonObject attributes = list.value(QStringLiteral("attributes")).toObject();
            const QSet<QByteArray> common = byteSet(attributes.value(QStringLiteral("*")));
            for (const QByteArray& name : byteSet(list.value(QStringLiteral("elements")))) {
                made.actions.insert(name, Action::Keep);
                made.attributes.insert(name, common + byteSet(attributes.value(QString::fromUtf8(name))));
            }
            for (const QByteArray& name : byteSet(list.value(QStringLiteral("droppedWithContent"))))
                made.actions.insert(name, Action::Drop);
            made.actions.insert(QByteArrayLiteral("template"), Action::Drop);
            made.actionOfTag.resize(GUMBO_TAG_LAST + 1, Action::Unwrap);
            for (int tag = 0; tag < GUMBO_TAG_UNKNOWN; ++tag)
                made.actionOfTag[tag] = made.action(gumbo_normalized_tagname(GumboTag(tag)));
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

    Action action(const QByteArray& name) const { return actions.value(name, Action::Unwrap); }

private:
    static QSet<QByteArray> byteSet(const QJsonValue& value) {
        QSet<QByteArray> set;
        for (const QJsonValue& item : value.toArray())
            set.insert(item.toString().toUtf8());
        return set;
    }
};

const QSet<QByteArray> voidElements{QByteArrayLiteral("br"), QByteArrayLiteral("hr"),
                                    QByteArrayLiteral("img"), QByteArrayLiteral("col")};

/// Appends UTF-8 `text` escaped for a text node, or for a double-quoted attribute value.
void appendEscaped(QByteArray& out, const char* text, qsizetype length, bool attribute) {
    qsizetype plain = 0; // start of the run not yet appended
    for (qsizetype i = 0; i < length; ++i) {
        const char c = text[i];
        const char* replacement = nullptr;
        qsizetype width = 1;
        if (c == '&')
            replacement = "&amp;";
        else if (c == '<')
            replacement = "&lt;";
        else if (c == '>')
            replacement = "&gt;";
        else if (c == '"' && attribute)
            replacement = "&quot;";
        else if (c == '\xc2' && i + 1 < length && text[i + 1] == '\xa0') // U+00A0
            replacement = "&nbsp;", width = 2;
        if (!replacement)
            continue;
        out.append(text + plain, i - plain);
        out.append(replacement);
        i += width - 1;
        plain = i + 1;
    }
    out.append(text + plain, length - plain);
}

/// Markup inside an attribute is never rich text; it is how mutation tricks smuggle tags.
bool holdsMarkup(const QString& value) {
    static const QRegularExpression markup(QStringLiteral("</?[a-z!?]"),
                                           QRegularExpression::CaseInsensitiveOption);
    return markup.match(value).hasMatch();
}

QString attributeValue(const QByteArray& element, const QByteArray& name, const QString& value) {
    const Rules& rules = Rules::shared();
    if (holdsMarkup(value))
        return {};
    if (name == "style")
        return HtmlSanitizer::sanitizeStyle(value);
    if (element == "a" && name == "href")
        return HtmlSanitizer::sanitizeLink(value);
    if (element == "img" && name == "src")
        return rules.imageSource.match(value).hasMatch() ? value : QString();
    return value;
}

core::Result<QByteArray> refused(const QString& problem) {
    return core::Result<QByteArray>::failure(
        core::Error::component(QStringLiteral("HtmlSanitizer"), problem));
}

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// The first `what` in [from, end), or `end`.
const char* find(const char* from, const char* end, char what) {
    const void* found = std::memchr(from, what, size_t(end - from));
    return found ? static_cast<const char*>(found) : end;
}

/// Reads markup as the HTML tokenizer does, closely enough to bound what parsing it builds: its
/// tags (a comment, a doctype and a bogus comment count as one) and the attributes of each tag.
/// It may count more than the tokenizer sees (tags inside a script's text, say), never fewer.
/// One pass, no allocation. Empty when the markup is within the bounds.
std::optional<QString> boundsProblem(const QByteArray& html) {
    const char* p = html.constData();
    const char* const end = p + html.size();
    qsizetype tags = 0;
    while ((p = find(p, end, '<')) < end) {
        if (++p == end)
            break;
        if (*p == '!' || *p == '?' || (*p == '/' && p + 1 < end && !isAsciiLetter(p[1]) && p[1] != '>')) {
            // A comment ends at "-->" ("<!-->" too); the others at the next ">".
            ++tags;
            const bool comment = *p == '!' && end - p >= 3 && p[1] == '-' && p[2] == '-';
            if (comment) {
                const QByteArrayView rest(p + 1, end - p - 1);
                const qsizetype close = rest.indexOf(QByteArrayView("-->"));
                p = close < 0 ? end : p + 1 + close + 3;
            } else {
                p = find(p, end, '>');
            }
            continue;
        }
        if (*p == '/')
            ++p;
        if (p == end || !isAsciiLetter(*p))
            continue; // a "<" of text
        ++tags;
        while (p < end && !isHtmlSpace(*p) && *p != '/' && *p != '>')
            ++p;
        int attributes = 0;
        while (p < end && *p != '>') {
            if (isHtmlSpace(*p) || *p == '/') {
                ++p;
                continue;
            }
            if (++attributes > HtmlSanitizer::maxAttributes)
                return QStringLiteral("a tag of the HTML has more than %1 attributes")
                    .arg(HtmlSanitizer::maxAttributes);
            ++p; // a name may start with "="
            while (p < end && !isHtmlSpace(*p) && *p != '/' && *p != '>' && *p != '=')
                ++p;
            while (p < end && isHtmlSpace(*p))
                ++p;
            if (p == end || *p != '=')
                continue;
            ++p;
            while (p < end && isHtmlSpace(*p))
                ++p;
            if (p < end && (*p == '"' || *p == '\'')) {
                const char* close = find(p + 1, end, *p);
                p = close < end ? close + 1 : end;
            } else {
                while (p < end && !isHtmlSpace(*p) && *p != '>')
                    ++p;
            }
        }
    }
    if (tags > HtmlSanitizer::maxTags)
        return QStringLiteral("the HTML has more than %1 tags").arg(HtmlSanitizer::maxTags);
    return std::nullopt;
}

/// Gumbo's memory for one parse: taken from large blocks and given back all at once, so that a
/// tree of any depth is freed without walking it (gumbo's own freeing recurses per level). It
/// also ends a parse whose elements nest past `depthLimit` (counted from the document): gumbo's
/// steps look through the open elements, so its time grows with the depth times the tags. Each
/// node gumbo makes is placed once it has a parent, its depth one more than its parent's. Past
/// its memory limit or the depth limit, an allocation leaves the parse for the `overflow` jump
/// point: gumbo holds nothing but this memory, and no C++ object lives in the frames skipped.
class ParseArena {
public:
    ParseArena(qsizetype limit, int depthLimit) : m_limit(size_t(limit)), m_depthLimit(depthLimit) {}
    ~ParseArena() {
        while (m_blocks) {
            Block* next = m_blocks->next;
            std::free(m_blocks);
            m_blocks = next;
        }
    }
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;

    std::jmp_buf overflow;
    /// True when the parse ended for nesting past the depth limit.
    bool tooDeep() const { return m_tooDeep; }

    static void* allocate(void* arena, size_t size) { return static_cast<ParseArena*>(arena)->take(size); }
    static void deallocate(void* arena, void* pointer) { static_cast<ParseArena*>(arena)->giveBack(pointer); }

private:
    struct Block {
        Block* next;
        size_t size;
    };
    static constexpr size_t alignment = alignof(std::max_align_t);
    /// Blocks start small (most notes are) and double up to a MiB.
    static constexpr size_t firstBlockSize = 64 << 10;
    static constexpr size_t largestBlockSize = 1 << 20;
    static constexpr size_t header = (sizeof(Block) + alignment - 1) / alignment * alignment;

    void* take(size_t requested) {
        placeNodes();
        const size_t size = std::max<size_t>((requested + alignment - 1) / alignment * alignment, alignment);
        if (size > size_t(m_end - m_next)) {
            const size_t wanted = header + std::max(size, m_blockSize);
            m_blockSize = std::min(m_blockSize * 2, largestBlockSize);
            if (m_used + wanted > m_limit)
                std::longjmp(overflow, 1);
            auto* block = static_cast<Block*>(std::malloc(wanted));
            if (!block)
                std::longjmp(overflow, 1);
            m_used += wanted;
            *block = {m_blocks, wanted};
            m_blocks = block;
            m_next = reinterpret_cast<char*>(block) + header;
            m_end = reinterpret_cast<char*>(block) + wanted;
        }
        m_last = m_next;
        m_next += size;
        if (requested == sizeof(GumboNode)) {
            // Possibly a node: read once gumbo has filled it in (zeroed, so that a block of the same
            // size that is no node reads as none).
            std::memset(m_last, 0, sizeof(GumboNode));
            m_unplaced[m_nextUnplaced] = reinterpret_cast<const GumboNode*>(m_last);
            m_nextUnplaced = (m_nextUnplaced + 1) % m_unplaced.size();
        }
        return m_last;
    }

    /// Records the depth of the nodes made since that now have a parent (a node is placed in the
    /// tree soon after it is made; one left unplaced for long is forgotten).
    void placeNodes() {
        for (const GumboNode*& node : m_unplaced) {
            if (!node)
                continue;
            // Read as a number: a block that is no node may hold any value there.
            std::underlying_type_t<GumboNodeType> type = 0;
            std::memcpy(&type, reinterpret_cast<const char*>(node) + offsetof(GumboNode, type), sizeof type);
            if (type == GUMBO_NODE_DOCUMENT) {
                m_depths.emplace(node, 0);
            } else if (type == GUMBO_NODE_ELEMENT || type == GUMBO_NODE_TEMPLATE) {
                if (!node->parent)
                    continue;
                const auto parent = m_depths.find(node->parent);
                if (parent != m_depths.end()) {
                    if (parent->second >= m_depthLimit) {
                        m_tooDeep = true;
                        std::longjmp(overflow, 1);
                    }
                    m_depths.emplace(node, parent->second + 1);
                }
            }
            node = nullptr;
        }
    }

    /// Only the latest allocation is given back (gumbo grows a buffer by allocating the larger
    /// one, copying and freeing the smaller); the rest goes with the arena.
    void giveBack(void* pointer) {
        if (pointer && pointer == m_last) {
            for (const GumboNode*& node : m_unplaced) {
                if (node == pointer)
                    node = nullptr;
            }
            m_next = m_last;
            m_last = nullptr;
        }
    }

    size_t m_limit;
    size_t m_used = 0;
    size_t m_blockSize = firstBlockSize;
    Block* m_blocks = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    char* m_last = nullptr;
    int m_depthLimit;
    bool m_tooDeep = false;
    std::unordered_map<const GumboNode*, int> m_depths;
    std::array<const GumboNode*, 8> m_unplaced{};
    size_t m_nextUnplaced = 0;
};

/// Parses `document` into `arena`; null when the arena's limit was reached. No parse error is
/// kept: gumbo would keep a copy of the open elements with each, quadratic in misnested markup.
GumboOutput* parseInto(ParseArena& arena, const QByteArray& document) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParseArena::allocate;
    options.deallocator = &ParseArena::deallocate;
    options.userdata = &arena;
    options.max_errors = 0;
    if (setjmp(arena.overflow) != 0)
        return nullptr;
    return gumbo_parse_with_options(&options, document.constData(), size_t(document.size()));
}

/// Writes a parsed body's content with only what the allow-list keeps. The tree is walked with
/// a stack of its own: its depth is bounded by the walk, never by the thread's stack.
class Writer {
public:
    QByteArray out;

    /// False when elements nest deeper than the bound (`out` then holds part of the content).
    bool body(const GumboNode* body) {
        struct Level {
            const GumboVector* children;
            unsigned next;
            QByteArray name; // written as the closing tag; empty when unwrapped
            int depth;
        };
        std::vector<Level> levels;
        levels.push_back({&body->v.element.children, 0, {}, 0});
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next == level.children->length) {
                if (!level.name.isEmpty())
                    out += "</" + level.name + '>';
                levels.pop_back();
                continue;
            }
            const auto* node = static_cast<const GumboNode*>(level.children->data[level.next++]);
            if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
                node->type == GUMBO_NODE_CDATA) {
                appendEscaped(out, node->v.text.text, qsizetype(std::strlen(node->v.text.text)), false);
                continue;
            }
            if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
                continue; // comments
            const int depth = level.depth + 1;
            if (depth > HtmlSanitizer::maxDepth)
                return false;
            const GumboElement& element = node->v.element;
            const QByteArray name = elementName(element);
            const Rules& rules = Rules::shared();
            // Only HTML elements: an <svg> or <math> subtree is dropped whole, whatever it holds.
            const Action action = element.tag_namespace != GUMBO_NAMESPACE_HTML ? Action::Drop
                                  : element.tag != GUMBO_TAG_UNKNOWN ? rules.actionOfTag[element.tag]
                                                                     : rules.action(name);
            if (action == Action::Drop)
                continue;
            if (action == Action::Unwrap) { // unknown or unwanted: its content stays
                levels.push_back({&element.children, 0, {}, depth});
                continue;
            }
            startTag(name, element);
            if (!voidElements.contains(name))
                levels.push_back({&element.children, 0, name, depth});
        }
        return true;
    }

private:
    static QByteArray elementName(const GumboElement& element) {
        if (element.tag != GUMBO_TAG_UNKNOWN)
            return QByteArray::fromRawData(gumbo_normalized_tagname(element.tag),
                                           qsizetype(std::strlen(gumbo_normalized_tagname(element.tag))));
        GumboStringPiece piece = element.original_tag;
        gumbo_tag_from_original_text(&piece);
        return QByteArray(piece.data, qsizetype(piece.length)).toLower();
    }

    void startTag(const QByteArray& name, const GumboElement& element) {
        out += '<' + name;
        const QSet<QByteArray> allowed = Rules::shared().attributes.value(name);
        QList<QByteArray> written;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const QByteArray attributeName = QByteArray(attribute->name).toLower();
            if (!allowed.contains(attributeName) || written.contains(attributeName))
                continue;
            const QByteArray value =
                attributeValue(name, attributeName, QString::fromUtf8(attribute->value)).toUtf8();
            if (value.isEmpty())
                continue;
            written << attributeName;
            out += ' ' + attributeName + "=\"";
            appendEscaped(out, value.constData(), value.size(), true);
            out += '"';
        }
        out += '>';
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
/// One pass: UTF-8 `html` parsed and written again with only what the allow-list keeps, or why
/// it is refused.
core::Result<QByteArray> sanitizeOnce(const QByteArray& html) {
    if (const std::optional<QString> problem = boundsProblem(html))
        return refused(*problem);
    // Parsed as the body of a document, so that head-only elements stay where they were written.
    const QByteArray document = "<!DOCTYPE html><html><head></head><body>" + html;
    // The body's content starts at depth 3, below the html and body elements.
    ParseArena arena(HtmlSanitizer::parseMemoryLimit(html.size()), HtmlSanitizer::maxDepth + 2);
    const GumboOutput* output = parseInto(arena, document);
    if (!output && arena.tooDeep())
        return refused(
            QStringLiteral("the HTML nests elements more than %1 deep").arg(HtmlSanitizer::maxDepth));
    if (!output) {
        return refused(QStringLiteral("reading the HTML needs more than %1 MB of memory")
                           .arg(HtmlSanitizer::parseMemoryLimit(html.size()) >> 20));
    }
    Writer writer;
    writer.out.reserve(html.size());
    const GumboNode* root = output->root;
    for (unsigned i = 0; i < root->v.element.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(root->v.element.children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY &&
            !writer.body(child))
            return refused(
                QStringLiteral("the HTML nests elements more than %1 deep").arg(HtmlSanitizer::maxDepth));
    }
    return core::Result<QByteArray>::success(std::move(writer.out));
}
} // namespace

core::Result<QString> HtmlSanitizer::sanitize(const QString& html) {
    // The tree a parser builds is not always one that its written form builds again: misnested
    // formatting tags can leave a heading inside a heading, and so can leaving an unknown element
    // out. A parser reads that as two headings one after the other, so what the sanitizer writes
    // is read again until it stays as it is: what is stored is what any reader of it builds.
    // HTML that passes unchanged (what the sanitizer or the editor wrote) is parsed once.
    QByteArray read = html.toUtf8();
    for (int pass = 0; pass < 5; ++pass) {
        core::Result<QByteArray> written = sanitizeOnce(read);
        if (!written.isSuccess())
            return core::Result<QString>::failure(written.error());
        if (written.value() == read)
            break;
        read = written.value();
    }
    return core::Result<QString>::success(QString::fromUtf8(read));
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

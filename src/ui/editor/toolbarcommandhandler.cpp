/*
 * Translates toolbar messages into calls on the text attributes. A message in map form is parsed
 * first and dropped if that fails. The action is then looked up in a table of commands without a
 * value, and otherwise compared with the actions that take parameters or keep state; one that
 * matches neither does nothing. Between messages the handler remembers the highlight toggle and
 * its colour.
 */
#include "ui/editor/toolbarcommandhandler.h"

#include "core/log.h"
#include "ui/editor/logcategories.h"
#include "ui/editor/textattributes.h"

#include <QHash>
#include <QUrl>

namespace tivra::ui::editor {

namespace {

/// Actions that apply one standard editing command without a value.
const QHash<QString, QString>& plainCommands() {
    // Keys are toolbar actions, values are the command names passed to execute. The two can
    // differ, as with "strikethrough" and "strikeThrough" or "orderedList" and
    // "insertOrderedList". The table is built on the first call and shared afterwards.
    static const QHash<QString, QString> commands{
        {QStringLiteral("bold"), QStringLiteral("bold")},
        {QStringLiteral("italic"), QStringLiteral("italic")},
        {QStringLiteral("underline"), QStringLiteral("underline")},
        {QStringLiteral("strikethrough"), QStringLiteral("strikeThrough")},
        {QStringLiteral("toggleSubscript"), QStringLiteral("subscript")},
        {QStringLiteral("toggleSuperscript"), QStringLiteral("superscript")},
        {QStringLiteral("orderedList"), QStringLiteral("insertOrderedList")},
        {QStringLiteral("unorderedList"), QStringLiteral("insertUnorderedList")},
        {QStringLiteral("unlink"), QStringLiteral("unlink")},
        {QStringLiteral("indent"), QStringLiteral("indent")},
        {QStringLiteral("outdent"), QStringLiteral("outdent")},
        {QStringLiteral("justifyFull"), QStringLiteral("justifyFull")},
        {QStringLiteral("justifyLeft"), QStringLiteral("justifyLeft")},
        {QStringLiteral("justifyCenter"), QStringLiteral("justifyCenter")},
        {QStringLiteral("justifyRight"), QStringLiteral("justifyRight")},
        {QStringLiteral("redo"), QStringLiteral("redo")},
        {QStringLiteral("removeFormat"), QStringLiteral("removeFormat")},
    };
    return commands;
}

const QString component = QStringLiteral("ToolbarCommand");

} // namespace

ToolbarCommandHandler::ToolbarCommandHandler(TextAttributes& attributes, QString highlightColor)
    : m_attributes(attributes), m_highlightColor(std::move(highlightColor)) {}

void ToolbarCommandHandler::setHighlightColor(const QString& highlightColor) {
    // Only stored: text already highlighted keeps its colour until the next switch-on paints with
    // the new one.
    m_highlightColor = highlightColor;
}

void ToolbarCommandHandler::handle(const QVariantMap& userInfo) {
    if (const auto message = ToolbarMessage::parse(userInfo))
        handle(*message);
}

bool ToolbarCommandHandler::isLinkAddress(const QString& address) {
    // Strict mode makes malformed text invalid instead of repairing it. Text without a scheme
    // parses as a relative URL and is refused by the next check.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // A mailto URL has no host; its recipient is in the path, so that is what must not be empty.
    return scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

void ToolbarCommandHandler::handle(const ToolbarMessage& message) {
    const QString& action = message.action;
    // Comparing the two iterators is valid because both calls return the same static table.
    if (const auto command = plainCommands().constFind(action); command != plainCommands().constEnd()) {
        m_attributes.execute(*command);
    } else if (action == QLatin1String("setFontSize")) {
        setFontSize(message);
    } else if (action == QLatin1String("setFontSize_withBold")) {
        // The size is checked before bold is applied, so a missing or malformed size changes
        // nothing instead of leaving the text bold at its old size.
        if (!message.integer(QStringLiteral("fontsize"))) {
            core::Log::line(lcEditor(), component,
                            QStringLiteral("setFontSize_withBold refused: fontsize is not a whole number"));
            return;
        }
        m_attributes.execute(QStringLiteral("bold"));
        setFontSize(message);
    } else if (action == QLatin1String("setBackgroundColor")) {
        // The toggle follows the messages, not the selection's actual colour: the first message
        // paints, the second clears, whatever is selected by then.
        m_isHighlightedSelected = !m_isHighlightedSelected;
        // Switching the highlight off takes the background colour off the text: painted in the
        // editor's background, it would stand out as a block in the other appearance.
        if (m_isHighlightedSelected)
            m_attributes.execute(QStringLiteral("backColor"), m_highlightColor);
        else
            m_attributes.clearBackground();
    } else if (action == QLatin1String("insertTable")) {
        // A missing key reads as 0 and goes on to insertTable, while a value that is present but
        // not a whole number gives no value and stops below.
        const auto rows = message.integer(QStringLiteral("rows"), 0);
        const auto columns = message.integer(QStringLiteral("columns"), 0);
        if (!rows || !columns)
            return;
        // The product is taken in 64 bits because two valid ints can overflow one: 100000 x 100000
        // is 10000000000. The limit itself is allowed, so 100 x 100 passes and 101 x 100 is
        // refused.
        if (qint64(*rows) * qint64(*columns) > maximumTableCells) {
            core::Log::line(
                lcEditor(), component,
                QStringLiteral("insertTable refused: %1 x %2 is too large").arg(*rows).arg(*columns));
            return;
        }
        m_attributes.insertTable(*rows, *columns);
    } else if (action == QLatin1String("insertImage")) {
        m_attributes.insertImage(message.text(QStringLiteral("path")));
    } else if (action == QLatin1String("addLink")) {
        const QString address = message.text(QStringLiteral("linkUrl"));
        if (!isLinkAddress(address)) {
            core::Log::line(lcEditor(), component,
                            QStringLiteral("addLink refused: links need an http, https or mailto address"));
            return;
        }
        // Parsed with the same trimming and strict mode as the check, so the percent-encoded text
        // handed on is the address that was accepted.
        const QString url = QUrl(address.trimmed(), QUrl::StrictMode).toString(QUrl::FullyEncoded);
        m_attributes.addLink(url, message.text(QStringLiteral("label")));
    }
}

void ToolbarCommandHandler::setFontSize(const ToolbarMessage& message) {
    const auto size = message.integer(QStringLiteral("fontsize"));
    if (!size) {
        core::Log::line(lcEditor(), component,
                        QStringLiteral("setFontSize refused: fontsize is not a whole number"));
        return;
    }
    // Converting back from the number normalises the text: "+3" and "03" are both sent as "3".
    m_attributes.execute(QStringLiteral("fontSize"), QString::number(*size));
}

} // namespace tivra::ui::editor

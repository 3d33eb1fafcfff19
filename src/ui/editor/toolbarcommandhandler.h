#pragma once

#include "ui/editor/toolbarmessage.h"

#include <QString>

namespace tivra::ui::editor {

class TextAttributes;

/// Turns one "didTapToolbar" message into the editing operation it names, on a text-attribute
/// object, and keeps the highlight toggle. Refuses unsafe or malformed parameters by doing nothing.
class ToolbarCommandHandler final {
public:
    /// Works on `attributes`, highlighting in `highlightColor`.
    ToolbarCommandHandler(TextAttributes& attributes, QString highlightColor);

    /// Handles a message in its map form.
    void handle(const QVariantMap& userInfo);
    /// Handles a parsed message.
    void handle(const ToolbarMessage& message);

    /// Whether the last highlight command switched highlighting on.
    bool isHighlightedSelected() const { return m_isHighlightedSelected; }
    /// Sets the colour the highlight toggle paints (switching it off takes the background off).
    void setHighlightColor(const QString& highlightColor);

    /// True for an address a link may point to: http or https with a host, or mailto.
    static bool isLinkAddress(const QString& address);
    /// The largest table the editor inserts, in cells.
    static constexpr int maximumTableCells = 10000;

private:
    void setFontSize(const ToolbarMessage& message);

    TextAttributes& m_attributes;
    QString m_highlightColor;
    bool m_isHighlightedSelected = false;
};

} // namespace tivra::ui::editor

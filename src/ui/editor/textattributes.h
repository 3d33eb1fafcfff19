#pragma once

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tivra::ui::editor {

class RichTextEditorView;

/// The text attributes of the editor's selection, and the formatting operations on its document.
/// The editor view reports the attributes into it; the operations reach the document only while a
/// view is attached, and do nothing otherwise.
class TextAttributes final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool bold() const { return m_bold; }
    bool italic() const { return m_italic; }
    bool underline() const { return m_underline; }
    bool strikethrough() const { return m_strikethrough; }
    /// Records the attributes the editor reports for the selection.
    void setAttributes(bool bold, bool italic, bool underline, bool strikethrough);

    /// Connects the operations to a view's document (nullptr detaches).
    void attach(RichTextEditorView* view);
    /// True while a view is attached.
    bool isAttached() const { return !m_view.isNull(); }

    /// Applies a standard editing command (execCommand) with an optional value to the selection.
    void execute(const QString& command, const QString& value = {});
    /// Takes every background colour (a highlight) off the selected text.
    void clearBackground();
    /// Inserts a table of `rows` × `columns` empty cells at the caret (nothing for 0 of either).
    void insertTable(int rows, int columns);
    /// Inserts a PNG picture, given as bare Base64, as an embedded image at the caret.
    void insertImage(const QString& pngBase64);
    /// Makes a link to `url` showing `label`; with an empty label the selected text becomes the
    /// link, or the address itself when nothing is selected.
    void addLink(const QString& url, const QString& label);

signals:
    void attributesChanged();

private:
    void call(const QString& function, const QJsonArray& arguments);

    QPointer<RichTextEditorView> m_view;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikethrough = false;
};

} // namespace tivra::ui::editor

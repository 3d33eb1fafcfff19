/*
 * Holds the four format flags last reported for the selection and forwards formatting operations
 * to the attached view, each as a function name with JSON arguments. The two directions are
 * independent here: an operation leaves the flags untouched until setAttributes is called again.
 */
#include "ui/editor/textattributes.h"

#include "ui/editor/richtexteditorview.h"

namespace tivra::ui::editor {

void TextAttributes::setAttributes(bool bold, bool italic, bool underline, bool strikethrough) {
    m_bold = bold;
    m_italic = italic;
    m_underline = underline;
    m_strikethrough = strikethrough;
    emit attributesChanged();
}

void TextAttributes::attach(RichTextEditorView* view) {
    m_view = view;
}

void TextAttributes::call(const QString& function, const QJsonArray& arguments) {
    // The QPointer turns null when the view is destroyed, so later operations are dropped, not
    // queued.
    if (m_view)
        m_view->callEditor(function, arguments);
}

void TextAttributes::execute(const QString& command, const QString& value) {
    // Null and empty differ: the default value sends one argument, an empty non-null string sends
    // two.
    call(QStringLiteral("exec"), value.isNull() ? QJsonArray{command} : QJsonArray{command, value});
}

void TextAttributes::clearBackground() {
    call(QStringLiteral("clearBackground"), {});
}

void TextAttributes::insertTable(int rows, int columns) {
    call(QStringLiteral("insertTable"), {rows, columns});
}

void TextAttributes::insertImage(const QString& pngBase64) {
    call(QStringLiteral("insertImage"), {pngBase64});
}

void TextAttributes::addLink(const QString& url, const QString& label) {
    call(QStringLiteral("addLink"), {url, label});
}

} // namespace tivra::ui::editor

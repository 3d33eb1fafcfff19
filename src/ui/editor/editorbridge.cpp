/*
 * Re-emits each call from the page as a signal, holding no state and checking nothing, so
 * receivers must judge the values themselves. The page calls these methods by name, so renaming
 * one breaks its script.
 */
#include "ui/editor/editorbridge.h"

namespace tivra::ui::editor {

void EditorBridge::pageReady() {
    emit ready();
}

void EditorBridge::contentChanged(const QString& html, int generation) {
    emit htmlEdited(html, generation);
}

void EditorBridge::selectionChanged(bool bold, bool italic, bool underline, bool strikethrough, double x,
                                    double y, double width, double height) {
    emit selectionReported(bold, italic, underline, strikethrough, QRectF(x, y, width, height));
}

void EditorBridge::linkFollowed(const QString& url) {
    emit linkActivated(url);
}

void EditorBridge::clicked() {
    emit documentClicked();
}

} // namespace tivra::ui::editor

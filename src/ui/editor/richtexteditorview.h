#pragma once

#include "ui/editor/editorcolors.h"

#include <optional>

#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

class QWebChannel;

namespace tivra::ui::editor {

class EditorBridge;
class EditorPage;
class TextAttributes;

/// The rich-text HTML editor: our editor page in a web view, bridged over a web channel. It shows
/// the HTML it is given, reports every edit of the user as the document's new (sanitized) HTML,
/// keeps a text-attribute object current for the selection, and calls handlers for caret moves,
/// failed commands and followed links. The page never navigates away. When the page's renderer
/// process ends (a crash, killed for memory), the page is loaded again with the document it
/// showed, and the commands sent meanwhile run once it is back.
class RichTextEditorView final : public QWebEngineView {
    Q_OBJECT
public:
    using CaretHandler = std::function<void(const QRectF& caret)>;
    using ScriptFailureHandler = std::function<void(const QString& error, const QString& function)>;
    using LinkHandler = std::function<bool(const QUrl& url)>;

    /// A view that reports into, and takes its operations from, `attributes`.
    explicit RichTextEditorView(TextAttributes* attributes, QWidget* parent = nullptr);
    ~RichTextEditorView() override;

    /// Loads `html` as the content of the note `noteId` unless the document already shows exactly
    /// that note and content. Edits are reported with the note they were made in.
    void setHtml(const QString& html, const QString& noteId = QString());
    /// The document's HTML as last loaded or reported.
    QString html() const { return m_html; }
    /// True once the page is loaded and connected.
    bool isReady() const { return m_ready; }

    /// Gives the document keyboard focus (true) or takes it away (false).
    void setEditorFocused(bool focused);
    /// True while the document has keyboard focus.
    bool isEditorFocused() const;

    void setCaretHandler(CaretHandler handler) { m_caretHandler = std::move(handler); }
    void setScriptFailureHandler(ScriptFailureHandler handler) { m_failureHandler = std::move(handler); }
    void setLinkHandler(LinkHandler handler) { m_linkHandler = std::move(handler); }

    /// Calls a function of the page's editor object with JSON arguments (never spliced text).
    /// Calls made before the page is ready run once it is.
    void callEditor(const QString& function, const QJsonArray& arguments);

    /// Makes the document read-only (no typing, pasting or commands) or editable again.
    void setReadOnly(bool readOnly);
    /// True while the document is read-only.
    bool isReadOnly() const { return m_readOnly; }

    /// The page's colours: its background and text, the text on background colours in a note
    /// (the darker or lighter ink, whichever reads better on each), and its colour scheme.
    void setColors(const EditorColors& colors);

signals:
    /// The user changed the document of the note `noteId` (as given to `setHtml`); `html` is its
    /// new HTML. The note may no longer be the one shown.
    void htmlEdited(const QString& html, const QString& noteId);
    /// The page is loaded and connected.
    void ready();
    /// The user clicked in the document.
    void documentClicked();
    /// The document gained or lost keyboard focus.
    void editorFocusChanged(bool focused);

private:
    void onReady();
    void onRendererEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void onSelection(bool bold, bool italic, bool underline, bool strikethrough, const QRectF& caret);
    void onLink(const QUrl& url);
    void runScript(const QString& function, const QString& script);

    QPointer<TextAttributes> m_attributes;
    EditorPage* m_page;
    EditorBridge* m_bridge;
    QWebChannel* m_channel;
    QString m_html;
    QString m_noteId;
    int m_generation = 0;
    /// The note of each recent load, by generation.
    QHash<int, QString> m_noteOfGeneration;
    std::optional<EditorColors> m_colors;
    bool m_ready = false;
    bool m_focused = false;
    QMetaObject::Connection m_focusWatch; // ended first on destruction, while this is still a view
    bool m_readOnly = false;
    QStringList m_pending;
    QStringList m_pendingNames;
    CaretHandler m_caretHandler;
    ScriptFailureHandler m_failureHandler;
    LinkHandler m_linkHandler;
};

} // namespace tivra::ui::editor

/*
 * Hosts the editor page in a web view, passing commands in and reports out. Commands go through
 * `callEditor`, which queues them until the bridge reports the page ready; `runScript` then sends
 * them and checks each answer. Edits come back with the generation number of the load they belong
 * to, which leads to the right note. The document, colours and read-only flag are also kept here,
 * so a page whose renderer ended can be loaded again and refilled.
 */
#include "ui/editor/richtexteditorview.h"

#include "core/log.h"
#include "ui/editor/editorbridge.h"
#include "ui/editor/editorpage.h"
#include "ui/editor/logcategories.h"
#include "ui/editor/textattributes.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTimer>
#include <QWebChannel>

namespace tivra::ui::editor {

namespace {

// A JSON array is also a JavaScript array literal, so quotes and line breaks in a note's HTML
// arrive escaped and cannot end the script's string early.
QString jsonArguments(const QJsonArray& arguments) {
    const QByteArray json = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json);
}

} // namespace

RichTextEditorView::RichTextEditorView(TextAttributes* attributes, QWidget* parent)
    : QWebEngineView(parent), m_attributes(attributes),
      m_page(new EditorPage(EditorPage::makePrivateProfile(this))), m_bridge(new EditorBridge(this)),
      m_channel(new QWebChannel(this)) {
    setPage(m_page);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_channel->registerObject(QStringLiteral("bridge"), m_bridge);
    m_page->setWebChannel(m_channel);
    m_attributes->attach(this);

    connect(m_bridge, &EditorBridge::ready, this, &RichTextEditorView::onReady);
    connect(m_bridge, &EditorBridge::htmlEdited, this, [this](const QString& html, int generation) {
        // A report of an earlier load belongs to the note loaded then, never to the one shown now.
        const auto note = m_noteOfGeneration.constFind(generation);
        if (note == m_noteOfGeneration.cend())
            return;
        // A late report still goes out under its own note's id but must not replace the text kept
        // for the note shown. If A was load 4 and B is load 5, a report of 4 is emitted for A
        // while `m_html` stays B's.
        if (generation == m_generation)
            m_html = html;
        emit htmlEdited(html, *note);
    });
    connect(m_bridge, &EditorBridge::selectionReported, this, &RichTextEditorView::onSelection);
    connect(m_bridge, &EditorBridge::linkActivated, this, [this](const QString& url) { onLink(QUrl(url)); });
    connect(m_bridge, &EditorBridge::documentClicked, this, &RichTextEditorView::documentClicked);
    connect(m_page, &EditorPage::linkFollowed, this, &RichTextEditorView::onLink);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &RichTextEditorView::onRendererEnded);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) {
        const bool focused = isEditorFocused();
        // The application signals every focus move; one between this view and its inner widgets
        // changes nothing here and is not passed on.
        if (focused != m_focused) {
            m_focused = focused;
            emit editorFocusChanged(focused);
        }
    });

    // Loaded last, so the channel and the connections are in place before the page can report
    // anything.
    m_page->load(EditorPage::editorUrl());
}

RichTextEditorView::~RichTextEditorView() {
    // ~QWidget gives the focus away, which would call the watcher on a view that is no longer one.
    disconnect(m_focusWatch);
    if (m_attributes)
        m_attributes->attach(nullptr);
    // The page goes first: its profile (a child of this view) must outlive it.
    delete m_page;
}

void RichTextEditorView::setHtml(const QString& html, const QString& noteId) {
    // `m_html` follows the edits reported for the current load, so handing the same text back for
    // the same note does not load it over the user's typing.
    if (html == m_html && noteId == m_noteId)
        return;
    m_html = html;
    m_noteId = noteId;
    ++m_generation;
    // Sixteen loads are remembered: at generation 20 entry 4 is removed, leaving 5 to 20. A report
    // with a forgotten number is dropped.
    m_noteOfGeneration.insert(m_generation, noteId);
    // Reports of loads long gone cannot arrive any more.
    m_noteOfGeneration.remove(m_generation - 16);
    callEditor(QStringLiteral("setHtml"), {html, m_generation});
}

void RichTextEditorView::setEditorFocused(bool focused) {
    if (focused) {
        activateWindow();
        setFocus(Qt::OtherFocusReason);
        // The widget focus alone does not place the focus inside the document, so the page is
        // asked as well.
        callEditor(QStringLiteral("focus"), {});
    } else if (isEditorFocused()) {
        clearFocus();
        // The focus may sit in the inner widget that Qt WebEngine uses as proxy rather than in the
        // view itself.
        if (QWidget* proxy = focusProxy())
            proxy->clearFocus();
    }
}

bool RichTextEditorView::isEditorFocused() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void RichTextEditorView::setColors(const EditorColors& colors) {
    // Kept for `onRendererEnded`, which sends the colours again to the new page.
    m_colors = colors;
    page()->setBackgroundColor(QColor(colors.background));
    callEditor(QStringLiteral("setColors"), {colors.background, colors.text, colors.inkOnLight,
                                             colors.inkOnDark, colors.scheme, colors.scrollbar});
}

void RichTextEditorView::setReadOnly(bool readOnly) {
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    callEditor(QStringLiteral("setReadOnly"), {readOnly});
}

void RichTextEditorView::callEditor(const QString& function, const QJsonArray& arguments) {
    // Both values go into one `arg` call, so a "%1" or "%2" inside a note's text is not taken for
    // a placeholder, as it could be with chained calls. `setReadOnly` with true gives
    // `window.tivraEditor.setReadOnly.apply(null, [true])`.
    const QString script =
        QStringLiteral("window.tivraEditor.%1.apply(null, %2)").arg(function, jsonArguments(arguments));
    if (!m_ready) {
        // The two lists grow together: a name and its script share an index, which `onReady`
        // relies on.
        m_pendingNames << function;
        m_pending << script;
        return;
    }
    runScript(function, script);
}

void RichTextEditorView::runScript(const QString& function, const QString& script) {
    // The answer comes asynchronously and may arrive after the view is gone.
    QPointer<RichTextEditorView> self(this);
    m_page->runJavaScript(script, [self, function](const QVariant& result) {
        if (!self)
            return;
        // Every editor function answers with an object; anything else (no answer because the
        // page went away, a value of another kind) is a failure too.
        const QVariantMap answer = result.toMap();
        const bool isAnswer = result.typeId() == QMetaType::QVariantMap;
        if (isAnswer && answer.value(QStringLiteral("ok")).toBool())
            return;
        const QString error = isAnswer ? answer.value(QStringLiteral("error")).toString()
                                       : QStringLiteral("the editor page gave no answer");
        // The function name in the answer wins over the one called here; without a handler the
        // failure is dropped.
        if (self->m_failureHandler)
            self->m_failureHandler(error, answer.value(QStringLiteral("function"), function).toString());
    });
}

void RichTextEditorView::onReady() {
    if (m_ready)
        return;
    // The flag is set and both lists are emptied before the replay, so a call made from here on
    // goes straight to the page and cannot shift the indexes.
    m_ready = true;
    const QStringList names = std::exchange(m_pendingNames, {});
    const QStringList scripts = std::exchange(m_pending, {});
    for (qsizetype i = 0; i < scripts.size(); ++i)
        runScript(names.at(i), scripts.at(i));
    emit ready();
}

void RichTextEditorView::onRendererEnded(QWebEnginePage::RenderProcessTerminationStatus status,
                                         int exitCode) {
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
    core::Log::line(
        lcEditor(), QStringLiteral("RichTextEditorView"),
        QStringLiteral("The editor page's renderer ended (status %1, exit code %2); loading the page again")
            .arg(int(status))
            .arg(exitCode));
    // Commands from now on wait for the new page, which first gets the document and colours back.
    m_ready = false;
    // What queued setters carried is held in the members and sent afresh below. As `m_ready` is
    // false, these calls only queue and later run in this order: colours, document, read-only.
    m_pendingNames.clear();
    m_pending.clear();
    if (m_colors)
        setColors(*m_colors);
    // Called directly because `setHtml` would return early on unchanged text. The generation stays
    // the same, so the new page's reports still find their note, and `m_html` includes the edits
    // reported so far.
    callEditor(QStringLiteral("setHtml"), {m_html, m_generation});
    if (m_readOnly)
        callEditor(QStringLiteral("setReadOnly"), {true});
    // Loaded once the page has finished handling the ended process.
    QTimer::singleShot(0, this, [this] { m_page->reloadEditor(); });
}

void RichTextEditorView::onSelection(bool bold, bool italic, bool underline, bool strikethrough,
                                     const QRectF& caret) {
    // The attributes are updated before the caret handler runs, so a handler reading them sees
    // those of the same selection.
    if (m_attributes)
        m_attributes->setAttributes(bold, italic, underline, strikethrough);
    if (m_caretHandler)
        m_caretHandler(caret);
}

// Links clicked through the bridge and navigations passed on by the page both end here; with no
// handler set, nothing happens.
void RichTextEditorView::onLink(const QUrl& url) {
    if (m_linkHandler)
        m_linkHandler(url);
}

} // namespace tivra::ui::editor

#include "ui/editor/mymainview.h"

#include "app/savestatus.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "core/log.h"
#include "core/settings.h"
#include "ui/editor/editorcolors.h"
#include "ui/editor/linkopener.h"
#include "ui/editor/logcategories.h"
#include "ui/editor/notecontentsaver.h"
#include "ui/editor/richtexteditorview.h"
#include "ui/editor/textattributes.h"
#include "ui/editor/toolbarcommandhandler.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tivra::ui::editor {

namespace {

const QStringList& toolbarIdentifiers() {
    static const QStringList identifiers{QStringLiteral("boldimage"), QStringLiteral("italicimage"),
                                         QStringLiteral("underlineImage"), QStringLiteral("sImage")};
    return identifiers;
}

} // namespace

MyMainView::MyMainView(QWidget* parent)
    : QWidget(parent), m_attributes(new TextAttributes(this)), m_saver(new NoteContentSaver(this)),
      m_editor(nullptr), m_placeholder(nullptr), m_stack(new QStackedLayout),
      m_emptyHolder(new QWidget(this)), m_userId(core::Settings::shared().userID()) {
    const EditorColors colors = EditorColors::current();
    m_commands = std::make_unique<ToolbarCommandHandler>(*m_attributes, colors.highlight);
    setAutoFillBackground(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addLayout(m_stack);

    auto* emptyLayout = new QVBoxLayout(m_emptyHolder);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_emptyHolder);

    auto* editorHolder = new QWidget(this);
    auto* editorLayout = new QVBoxLayout(editorHolder);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    m_editorLayout = editorLayout;
    m_editor = new RichTextEditorView(m_attributes, editorHolder);
    editorLayout->addWidget(m_editor, 1);
    m_placeholder = new QLabel(QStringLiteral("Write here..."), editorHolder);
    QFont font(QStringLiteral("Inter"), 16);
    font.setBold(true);
    m_placeholder->setFont(font);
    m_placeholder->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->move(20, 20);
    m_placeholder->adjustSize();
    m_stack->addWidget(editorHolder);
    applyColors();
    // The page cannot follow the appearance by itself: it is given the colours on every change.
    connect(&app::Theme::shared(), &app::Theme::appearanceChanged, this, &MyMainView::applyColors);

    m_editor->setScriptFailureHandler([](const QString& error, const QString& function) {
        core::Log::write(lcEditor(), core::Log::Level::Warning,
                         QStringLiteral("error with javascript ") + error + QStringLiteral(", ") + function);
    });
    m_editor->setLinkHandler([](const QUrl& url) {
        core::Log::line(lcEditor(), QStringLiteral("url found ") + url.toString());
        LinkOpener::open(url);
        return true;
    });
    // A caret move only refreshes the toolbar: a log line per move would flood the log while typing.
    m_editor->setCaretHandler([this](const QRectF&) {
        if (!isEditorShown())
            return; // no note: the toolbar state is left alone
        updateToolbarState();
    });
    connect(m_editor, &RichTextEditorView::htmlEdited, this, &MyMainView::onEditorEdited);
    connect(m_editor, &RichTextEditorView::documentClicked, this,
            [] { app::StateValue::shared().setIsSettingOpen(false); });

    app::StateValue& state = app::StateValue::shared();
    connect(&state, &app::StateValue::selectedNotesChanged, this, &MyMainView::onSelectedNotesChanged);
    connect(&state, &app::StateValue::selectedNoteDeletedChanged, this, &MyMainView::applyReadOnly);
    connect(&app::SaveStatus::shared(), &app::SaveStatus::storeWritableChanged, this,
            &MyMainView::applyReadOnly);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState applicationState) {
                if (applicationState == Qt::ApplicationActive)
                    applicationBecameActive();
                else
                    m_saver->flush(); // the window lost the focus: what was typed goes now
            });
    // A lock screen coming up saves what was typed before it hides the note.
    for (auto lockShown :
         {&app::StateValue::loginPinScreenShowChanged, &app::StateValue::loginPatternScreenShowChanged,
          &app::StateValue::defaultLockScreenShowChanged})
        connect(&state, lockShown, m_saver, &NoteContentSaver::flush);

    // The note selected when the screen is made is shown without a save.
    const data::Note& note = state.selectedNotes();
    m_lastContent = note.content;
    m_shownBefore = !note.id.isEmpty();
    m_shownId = note.id;
    m_editor->setHtml(note.content, note.id);
    m_placeholder->setVisible(note.content.isEmpty());
    setEditorShown(m_shownBefore);
    applyReadOnly();
}

void MyMainView::handleToolbar(const ToolbarMessage& message) {
    // A deleted note takes no formatting.
    if (!isReadOnly())
        m_commands->handle(message);
}

bool MyMainView::isReadOnly() const {
    return app::StateValue::shared().selectedNoteDeleted();
}

void MyMainView::setDeletedNoteBar(QWidget* bar) {
    if (m_deletedBar)
        m_deletedBar->deleteLater();
    m_deletedBar = bar;
    if (bar)
        m_editorLayout->insertWidget(0, bar);
    applyReadOnly();
}

void MyMainView::applyReadOnly() {
    const bool readOnly = isReadOnly();
    // A store that can take no change at all: typing is refused rather than kept unsaved.
    m_editor->setReadOnly(readOnly || !app::SaveStatus::shared().isStoreWritable());
    if (m_deletedBar)
        m_deletedBar->setVisible(readOnly);
    if (readOnly)
        m_placeholder->hide();
    else
        m_placeholder->setVisible(app::StateValue::shared().selectedNotes().content.isEmpty());
    // The placeholder sits over the document's top-left corner, below the bar when it is shown.
    m_placeholder->move(20, 20 + (readOnly && m_deletedBar ? m_deletedBar->sizeHint().height() : 0));
}

MyMainView::~MyMainView() {
    delete m_editor; // before the attributes and the saver its handlers use
}

void MyMainView::setEmptyStateView(QWidget* view) {
    if (m_emptyView)
        m_emptyView->deleteLater();
    m_emptyView = view;
    if (view)
        m_emptyHolder->layout()->addWidget(view);
}

bool MyMainView::isEditorShown() const {
    return m_stack->currentIndex() == 1;
}

bool MyMainView::isPlaceholderShown() const {
    return isEditorShown() && !m_placeholder->isHidden();
}

bool MyMainView::isHighlightedSelected() const {
    return m_commands->isHighlightedSelected();
}

void MyMainView::setEditorShown(bool shown) {
    m_stack->setCurrentIndex(shown ? 1 : 0);
    if (shown)
        m_placeholder->raise();
}

void MyMainView::applyColors() {
    const EditorColors colors = EditorColors::current();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(colors.screen));
    setPalette(palette);
    m_editor->setColors(colors);
    m_commands->setHighlightColor(colors.highlight);
}

void MyMainView::onEditorEdited(const QString& html, const QString& noteId) {
    app::StateValue& state = app::StateValue::shared();
    if (noteId.isEmpty())
        return;
    if (isReadOnly() && state.selectedNotes().id == noteId)
        return; // a deleted note is never saved
    if (state.selectedNotes().id != noteId) {
        // Typed into a note that is no longer shown: saved into that note (a note that is gone
        // stays gone).
        data::Note edited;
        edited.id = noteId;
        edited.content = html;
        edited.userId = m_userId;
        save(edited);
        return;
    }
    data::Note note = state.selectedNotes();
    if (note.content == html)
        return; // nothing changed
    // The typed text goes straight to the saver; the selection then follows it for the views
    // that show the note, and, holding what the editor shows, asks for no save of its own.
    const bool changed = html != m_lastContent;
    note.content = html;
    note.userId = m_userId;
    m_lastContent = html;
    if (changed)
        save(note);
    state.setSelectedNotes(note);
    if (changed)
        updateToolbarState();
}

void MyMainView::onSelectedNotesChanged() {
    app::StateValue& state = app::StateValue::shared();
    data::Note note = state.selectedNotes();
    const bool shown = !note.id.isEmpty();
    const bool wasShown = m_shownBefore;
    m_shownBefore = shown;
    if (note.id != m_shownId) {
        // Another note: the one left goes to the store now.
        m_shownId = note.id;
        m_saver->flush();
    }
    setEditorShown(shown);
    if (!shown) {
        m_lastContent = note.content;
        return;
    }
    m_editor->setHtml(note.content, note.id);
    m_placeholder->setVisible(note.content.isEmpty() && !isReadOnly());
    if (isReadOnly()) {
        // Shown as kept in Recently Deleted; nothing is saved.
        m_lastContent = note.content;
        return;
    }
    if (note.content == m_lastContent && wasShown)
        return;
    m_lastContent = note.content;
    if (!wasShown)
        return; // the editor has just appeared with this note: nothing was changed

    note.userId = m_userId;
    state.setSelectedNotes(note); // same content: comes back here and returns above
    save(state.selectedNotes());
    updateToolbarState();
}

void MyMainView::save(const data::Note& note) {
    m_saver->save(note);
}

void MyMainView::updateToolbarState() {
    app::StateValue& state = app::StateValue::shared();
    QStringList selected = state.selectedArray();
    const bool attributes[] = {m_attributes->bold(), m_attributes->italic(), m_attributes->underline(),
                               m_attributes->strikethrough()};
    for (qsizetype i = 0; i < toolbarIdentifiers().size(); ++i) {
        const QString& identifier = toolbarIdentifiers().at(i);
        if (attributes[i]) {
            if (!selected.contains(identifier))
                selected.append(identifier);
        } else {
            selected.removeAll(identifier);
        }
    }
    state.setSelectedArray(selected);
}

void MyMainView::applicationBecameActive() {
    focusEditor();
}

void MyMainView::focusEditor() {
    if (isEditorShown())
        m_editor->setEditorFocused(true);
}

} // namespace tivra::ui::editor

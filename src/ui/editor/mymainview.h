#pragma once

#include "data/note.h"
#include "ui/editor/toolbarmessage.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace tivra::ui::editor {

class NoteContentSaver;
class RichTextEditorView;
class TextAttributes;
class ToolbarCommandHandler;

/// The editor screen: the selected note's body in the rich-text editor, or the empty state while
/// no note is selected. Saves every change of the note's content at once, keeps the formatting
/// toolbar's selected buttons in step with the selection, and carries out the toolbar's commands.
/// A note from Recently Deleted is shown read-only: it takes no typing and no command, is never
/// saved, and has the deleted-note bar above it.
class MyMainView final : public QWidget {
    Q_OBJECT
public:
    explicit MyMainView(QWidget* parent = nullptr);
    ~MyMainView() override;

    /// Puts the home screen's empty-state view in place of the built-in blank one.
    void setEmptyStateView(QWidget* view);
    /// The bar shown above the editor while the note shown comes from Recently Deleted (its
    /// actions); takes ownership.
    void setDeletedNoteBar(QWidget* bar);
    /// True while the note shown is read-only (it comes from Recently Deleted).
    bool isReadOnly() const;

    /// The editor view (always made; shown while a note is selected).
    RichTextEditorView* editorView() const { return m_editor; }
    /// The text attributes shared with the editor view.
    TextAttributes* textAttributes() const { return m_attributes; }
    /// The saver every content change goes through.
    NoteContentSaver* saver() const { return m_saver; }
    /// True while the editor (not the empty state) is shown.
    bool isEditorShown() const;
    /// True while the "Write here..." placeholder is shown.
    bool isPlaceholderShown() const;
    /// Whether the last highlight command switched highlighting on.
    bool isHighlightedSelected() const;
    /// The user identifier written into the note on every save.
    QString userId() const { return m_userId; }

    /// Rewrites the toolbar identifiers of `selectedArray` from the selection's text attributes.
    void updateToolbarState();
    /// The application came to the front: the editor takes the keyboard focus.
    void applicationBecameActive();
    /// Puts the keyboard focus into the page of the open note, if one is shown.
    void focusEditor();
    /// Runs a formatting toolbar command on the open note; a deleted note takes none.
    void handleToolbar(const ToolbarMessage& message);

private:
    void onSelectedNotesChanged();
    void onEditorEdited(const QString& html, const QString& noteId);
    void save(const data::Note& note);
    void setEditorShown(bool shown);
    void applyColors();
    void applyReadOnly();

    TextAttributes* m_attributes;
    NoteContentSaver* m_saver;
    RichTextEditorView* m_editor;
    QLabel* m_placeholder;
    QStackedLayout* m_stack;
    QWidget* m_emptyHolder;
    QPointer<QWidget> m_emptyView;
    QVBoxLayout* m_editorLayout = nullptr;
    QPointer<QWidget> m_deletedBar;
    std::unique_ptr<ToolbarCommandHandler> m_commands;
    QString m_userId;
    QString m_lastContent;
    QString m_shownId;
    bool m_shownBefore = false;
};

} // namespace tivra::ui::editor

#pragma once

#include <QWidget>

class QLabel;
class QListView;

namespace tivra::app {
class StateValue;
}

namespace tivra::ui::home {

class NoteListModel;

/// The column listing the notes of the selected folder, newest first, between the sidebar and
/// the editor. Clicking a row (or pressing Return on it) opens the note in the editor by setting
/// the shared state's `selectedNotes` and `currentSelectedNote`; Up and Down open the note above or
/// below the marked one, and Delete asks to delete the marked note (`deleteRequested`). The marked
/// row is brought into view whenever another note is marked (a search result, say). While Recently Deleted is
/// selected it lists the deleted notes under a line that says how long they are kept; a click
/// opens one read-only, and a row's context menu restores it or opens it to delete it now.
/// Rows are painted by a delegate over a list model, so the column stays quick with very many
/// notes.
class AllFilesScreen final : public QWidget {
    Q_OBJECT
public:
    /// A list over `state`, which must outlive it.
    explicit AllFilesScreen(app::StateValue& state, QWidget* parent = nullptr);
    /// A list over the shared state.
    explicit AllFilesScreen(QWidget* parent = nullptr);

    /// The rows' model.
    NoteListModel* model() const { return m_model; }
    /// The list view that shows the rows.
    QListView* listView() const { return m_list; }
    /// The line above the list while Recently Deleted is shown.
    QLabel* emptyText() const { return m_emptyText; }

    QSize sizeHint() const override;

signals:
    /// "Delete Now…" was chosen for a note of Recently Deleted, which is now open (selected); or
    /// Delete was pressed on such a note's row.
    void deleteNowRequested();
    /// Delete was pressed on the row of the open note (a stored one): it goes to Recently Deleted
    /// as the toolbar's Delete button sends it.
    void deleteRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void select(const QModelIndex& index);
    /// Handles Up, Down and Delete in the list; false for any other key.
    bool handleKey(int key);
    /// Scrolls the marked row (`currentSelectedNote`) into view.
    void revealCurrent();
    void showRowMenu(const QPoint& position);
    void updateEmptyText();
    void applyTheme();

    app::StateValue& m_state;
    NoteListModel* m_model;
    QListView* m_list;
    QLabel* m_emptyText;
};

} // namespace tivra::ui::home

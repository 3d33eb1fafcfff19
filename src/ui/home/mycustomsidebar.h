#pragma once

#include "data/foldermodel.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace tivra::app {
class StateValue;
}

namespace tivra::ui::home {

class CreateFolderForm;
class SplitViewButton;

/// The folder column: the Quick Notes row, the Create Folder row with its form, the heading
/// "List of Folders N" and one row per folder, newest first, each with its note count and a menu
/// to rename or delete the folder; below the list, always, the Recently Deleted row. Writes the selection
/// into the shared state and changes folders only through the folder repository; the list follows the state's
/// reloads. Only the folder rows on screen, and one more on each side, exist as widgets (and any row
/// whose menu, rename form or message is open): scrolling places the rows that come into view and reuses
/// those that leave it, so the column costs the same with ten folders as with ten thousand.
class MyCustomSideBar final : public QWidget {
    Q_OBJECT
public:
    /// How long the Create Folder row ignores clicks after one, in milliseconds.
    static constexpr int createGuardMilliseconds = 1000;
    /// The tooltip line of a folder the cloud refused.
    static inline const QString notSyncedTip = QStringLiteral(
        "Not synced: the cloud refused this folder's last change. It is kept on this computer.");

    /// A sidebar over `state`, which must outlive it.
    explicit MyCustomSideBar(app::StateValue& state, QWidget* parent = nullptr);
    /// A sidebar over the shared state.
    explicit MyCustomSideBar(QWidget* parent = nullptr);

    /// The Create Folder row ignores clicks.
    bool isButtonDisabled() const { return m_isButtonDisabled; }
    /// How long the Create Folder row ignores clicks after one from now on
    /// (`createGuardMilliseconds` by default).
    void setCreateGuardMilliseconds(int milliseconds) { m_createGuardMilliseconds = milliseconds; }
    /// The create-folder form is open.
    bool createFolderOpen() const { return m_createFolderOpen; }
    /// Opens or closes the create-folder form.
    void setCreateFolderOpen(bool open);

    /// The Quick Notes row.
    SplitViewButton* quickNotesRow() const { return m_quickNotes; }
    /// The Create Folder row.
    SplitViewButton* createFolderRow() const { return m_createFolder; }
    /// The Recently Deleted row.
    SplitViewButton* recentlyDeletedRow() const { return m_recentlyDeleted; }
    /// The create-folder form (null until first opened).
    CreateFolderForm* createFolderForm() const { return m_form; }
    /// The heading text, "List of Folders N".
    QString headingText() const;
    /// The folder rows on screen and the one on each side of them, in list order.
    QList<SplitViewButton*> folderRows() const { return m_order; }
    /// How many folder rows the list holds, on screen or not.
    int folderRowCount() const { return int(m_keys.size()); }
    /// Scrolls the list just enough that the folder row at `index` is on screen, and returns it
    /// (null for an index outside the list).
    SplitViewButton* scrollToFolderRow(int index);
    /// The list of folder rows.
    QScrollArea* folderList() const { return m_scroll; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void quickNotesClicked();
    void createFolderClicked();
    void folderClicked(const data::FolderModel& folder);
    void recentlyDeletedClicked();
    void createFolder();
    /// Selects again the row that was selected before the create-folder form opened.
    void restoreSelectionAfterCreate();
    void renameFolder(const data::FolderModel& folder, const QString& name);
    void deleteFolder(const data::FolderModel& folder);
    /// Gives the focus to the row of the folder just made from the form, once the list has it.
    void focusCreatedRow();
    void syncRows();
    /// Places the rows of the folders on screen, taking spare rows for those that come into view
    /// and setting aside those that left it. Called again while it runs (hiding the focused row
    /// moves the focus on, which can scroll the list), it places the rows once more when done.
    void placeRows();
    void placeRowsOnce();
    /// Shows the folder at `index` of the list in `row`: name, actions, count, colour and mark.
    void bindRow(SplitViewButton* row, int index);
    /// The row's menu, rename form or message is open: it is kept as it is, on screen or not.
    static bool isBusy(const SplitViewButton* row);
    /// Gives the hover to the button under the pointer after the list scrolled.
    void moveHoverToPointer();
    QColor colorFor(const QString& id) const;
    /// Shows the counts kept: notes per folder, folders, deleted notes.
    void showCounts();
    /// Marks the rows of folders whose last change the cloud refused for good.
    void markRefusedRows();
    void updateMinimumWidth();
    void updateColors();
    void applyTheme();
    data::FolderModel quickNotesRecord() const;

    app::StateValue& m_state;
    bool m_isButtonDisabled = false;
    int m_createGuardMilliseconds = createGuardMilliseconds;
    bool m_createFolderOpen = false;
    /// `folderSelected` before the create-folder form opened, selected again when it closes.
    std::optional<QString> m_selectedBeforeCreate = data::quickNotesFolderId;
    bool m_placing = false;    // placeRows is running
    bool m_placeAgain = false; // and was called again meanwhile
    SplitViewButton* m_quickNotes;
    SplitViewButton* m_createFolder;
    SplitViewButton* m_recentlyDeleted;
    QLabel* m_heading;
    QScrollArea* m_scroll;
    QWidget* m_rowsHost;
    CreateFolderForm* m_form = nullptr;
    QStringList m_keys;                        // the row key (the folder's id) of each folder, in list order
    QHash<QString, int> m_keyIndex;            // where each row key is in the list
    QHash<QString, SplitViewButton*> m_rows;   // the rows that exist, by row key
    QHash<SplitViewButton*, QString> m_rowIds; // the folder id each row shows
    QList<SplitViewButton*> m_spare;           // rows set aside, hidden, to be reused
    QList<SplitViewButton*> m_order;           // the rows on screen and beside it, in list order
    QSet<QString> m_refused;                   // folders whose last change the cloud refused
    QString m_createdId;                       // the folder made from the form, until its row has the focus
};

} // namespace tivra::ui::home

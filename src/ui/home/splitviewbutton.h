#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace tivra::ui::home {

class FolderEditMenu;
class MessagePopover;
class RenameFolderForm;

/// One row of the folder sidebar, 44 high: a clickable icon and label, an optional second icon,
/// an optional edit icon that opens the rename/delete menu, and the count (hidden when zero).
/// The menu, the rename form and the "First delete all notes in this folder" message exist only
/// on rows that have an edit icon.
class SplitViewButton final : public QWidget {
    Q_OBJECT
public:
    /// The row's height.
    static constexpr int rowHeight = 44;
    /// The message shown when deleting a folder that still holds notes.
    static inline const QString firstDeleteMessage = QStringLiteral("First delete all notes in this folder");
    /// How long that message stays, in milliseconds.
    static constexpr int alertMilliseconds = 3000;

    /// A row labelled `folderNameText` with the theme image `image`; clicking the label runs `action`.
    SplitViewButton(const QString& image, const QString& folderNameText, std::function<void()> action,
                    QWidget* parent = nullptr);

    /// Sets the theme image of the second icon after the label (none by default).
    void setIconPlus(const std::optional<QString>& image);
    /// Sets the theme image of the edit icon; only a row with one has the menu and the rename form.
    void setIconEdit(const std::optional<QString>& image);
    /// Sets the label.
    void setFolderNameText(const QString& text);
    QString folderNameText() const { return m_name; }
    /// The label as it is shown: the whole name, or its start and "…" where the row is too narrow.
    QString shownText() const { return m_shownName; }
    /// Sets the count; zero shows nothing.
    void setNumberOfText(int count);
    int numberOfText() const { return m_count; }
    /// Sets the colour of the icons (drawn as templates), the label and the count.
    void setTextColor(const QColor& color);
    /// Marks the row as kept on this computer only (its icon in orange, `tip` added to its
    /// tooltip); an empty `tip` clears the mark.
    void setNotSyncedTip(const QString& tip);
    /// The tip of the not-synced mark; empty when the row carries none.
    QString notSyncedTip() const { return m_notSyncedTip; }
    QColor textColor() const { return m_textColor; }
    /// Sets what "Delete Folder" runs for an empty folder.
    void setDeleteAction(std::function<void()> action) { m_deleteAction = std::move(action); }
    /// Sets what "Done" in the rename form runs with the typed text.
    void setRenameAction(std::function<void(const QString&)> action) { m_renameAction = std::move(action); }
    /// Sets the action of a click on the label.
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    /// Turns clicks on the label on or off.
    void setClickEnabled(bool enabled);

    /// The rename/delete menu is open.
    bool showPopOver() const { return m_showPopOver; }
    /// The rename form is open.
    bool renameShow() const { return m_renameShow; }
    /// The "First delete all notes in this folder" message is shown.
    bool alertFirstDeleteNote() const { return m_alertFirstDeleteNote; }
    /// How long that message stays from now on (`alertMilliseconds` by default).
    void setAlertMilliseconds(int milliseconds) { m_alertMilliseconds = milliseconds; }

    /// The clickable label part.
    QToolButton* mainButton() const { return m_main; }
    /// The edit icon (null without one).
    QToolButton* editButton() const { return m_edit; }
    /// The menu, the rename form and the message (null until first opened).
    FolderEditMenu* editMenu() const { return m_menu; }
    RenameFolderForm* renameForm() const { return m_renameForm; }
    MessagePopover* alertPopover() const { return m_alert; }

    /// Opens or closes the rename/delete menu.
    void setShowPopOver(bool show);
    /// Opens the rename form with the folder's name in its field, selected, or closes it.
    void setRenameShow(bool show);
    /// Shows or hides the "First delete all notes in this folder" message.
    void setAlertFirstDeleteNote(bool show);

    /// Wide enough for the whole label, the edit icon and the count.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void deleteClicked();
    void updateLabel();
    int textWidth(const QString& label) const;
    void refreshIcons();
    void refreshCount();
    QPixmap iconPixmap(const QString& image) const;
    FolderEditMenu* ensureMenu();
    RenameFolderForm* ensureRenameForm();
    MessagePopover* ensureAlert();

    QString m_name;
    QString m_shownName;
    QString m_notSyncedTip;
    /// The button's width beside its text; none until measured.
    std::optional<int> m_labelChrome;
    /// The name and room `m_shownName` was elided for.
    QString m_elidedName;
    int m_elidedRoom = -1;
    int m_count = 0;
    QColor m_textColor;
    QString m_image;
    std::optional<QString> m_iconPlus;
    std::optional<QString> m_iconEdit;
    std::function<void()> m_action;
    std::function<void()> m_deleteAction;
    std::function<void(const QString&)> m_renameAction;
    bool m_showPopOver = false;
    bool m_renameShow = false;
    bool m_alertFirstDeleteNote = false;
    int m_alertMilliseconds = alertMilliseconds;

    QToolButton* m_main;
    QLabel* m_plus;
    QToolButton* m_edit = nullptr;
    QLabel* m_number;
    FolderEditMenu* m_menu = nullptr;
    RenameFolderForm* m_renameForm = nullptr;
    MessagePopover* m_alert = nullptr;
};

} // namespace tivra::ui::home

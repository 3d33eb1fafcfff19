#pragma once

#include "ui/common/popover.h"

class QPushButton;

namespace tivra::ui::home {

/// The menu of a folder row: "Rename Folder", a divider, "Delete Folder".
class FolderEditMenu final : public Popover {
    Q_OBJECT
public:
    /// The menu's size.
    static constexpr QSize size{150, 75};

    /// The menu, belonging to `owner`'s window.
    explicit FolderEditMenu(QWidget* owner);

    /// The "Delete Folder" button, which the "First delete all notes" message is attached to.
    QPushButton* deleteButton() const { return m_delete; }

signals:
    /// "Rename Folder" was clicked.
    void renameClicked();
    /// "Delete Folder" was clicked.
    void deleteClicked();

private:
    QPushButton* m_rename;
    QPushButton* m_delete;
};

} // namespace tivra::ui::home

#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tivra::app {
class StateValue;
}

namespace tivra::ui::home {

class Popover;

/// The bar above a note opened from Recently Deleted: when it was deleted and how long it is
/// kept, with "Restore" (back into its folder, opened there) and "Delete Now" (removed for good
/// once the user confirms it in a small popover). Follows the shared state's selected note.
class DeletedNoteBar final : public QWidget {
    Q_OBJECT
public:
    /// A bar over `state`, which must outlive it.
    explicit DeletedNoteBar(app::StateValue& state, QWidget* parent = nullptr);

    QLabel* message() const { return m_message; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* deleteNowButton() const { return m_deleteNow; }
    /// The confirmation under "Delete Now" and its buttons.
    Popover* confirmation() const { return m_confirmation; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    /// Asks whether to delete the open note now, as "Delete Now" does.
    void askDeleteNow();

private:
    void updateMessage();
    void applyTheme();

    app::StateValue& m_state;
    QLabel* m_message;
    QPushButton* m_restore;
    QPushButton* m_deleteNow;
    Popover* m_confirmation;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

} // namespace tivra::ui::home

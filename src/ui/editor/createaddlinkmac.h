#pragma once

#include "ui/editor/toolbarmessage.h"

#include <QFrame>

#include <functional>

class QLineEdit;
class QPushButton;

namespace tivra::ui::editor {

/// The link dialog: a label and an address. "Add" sends "addLink" with both exactly as typed when
/// the address is not empty; "Add" and "Cancel" both close it. Made afresh each time it opens.
class CreateAddLinkMac final : public QFrame {
    Q_OBJECT
public:
    /// `screenHeight` is the main screen's visible height (H); the dialog is H/3 × H/4.
    explicit CreateAddLinkMac(int screenHeight, QWidget* parent = nullptr);

    QLineEdit* labelField() const { return m_label; }
    QLineEdit* urlField() const { return m_url; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    /// The dialog wants to close (its flag cleared).
    void closeRequested();
    /// "addLink" with what was typed.
    void toolbarTapped(const tivra::ui::editor::ToolbarMessage& message);

private:
    void add();

    QLineEdit* m_label;
    QLineEdit* m_url;
    QPushButton* m_add;
    QPushButton* m_cancel;
};

} // namespace tivra::ui::editor

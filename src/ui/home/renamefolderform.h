#pragma once

#include "ui/common/popover.h"

class QLineEdit;
class QPushButton;

namespace tivra::ui::home {

/// The rename form of a folder row: a "name" field and the buttons "Cancel" and "Done".
/// The field keeps what was typed for as long as the form exists; it starts empty.
class RenameFolderForm final : public Popover {
    Q_OBJECT
public:
    /// The form, belonging to `owner`'s window.
    explicit RenameFolderForm(QWidget* owner);

    /// The text typed so far.
    QString text() const;
    /// The name field.
    QLineEdit* field() const { return m_field; }

signals:
    /// "Cancel" was clicked.
    void cancelClicked();
    /// "Done" was clicked with the text exactly as typed.
    void doneClicked(const QString& text);

private:
    QLineEdit* m_field;
};

} // namespace tivra::ui::home

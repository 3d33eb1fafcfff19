#pragma once

#include "ui/common/popover.h"

class QLineEdit;
class QPushButton;

namespace tivra::ui::home {

/// The rename form of a folder row: a "name" field and the buttons "Cancel" and "Done".
/// Return in the field does what "Done" does. Its row fills the field with the folder's name,
/// selected, each time it opens the form.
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
    /// "Done" was clicked (or Return pressed in the field) with the text exactly as typed.
    void doneClicked(const QString& text);

private:
    QLineEdit* m_field;
};

} // namespace tivra::ui::home

#pragma once

#include "ui/common/popover.h"

class QLineEdit;

namespace tivra::ui::home {

/// The create-folder form: "Enter folder name", a "name" field and a "Create" button.
class CreateFolderForm final : public Popover {
    Q_OBJECT
public:
    /// The form's size.
    static constexpr QSize size{250, 100};

    /// The form, belonging to `owner`'s window.
    explicit CreateFolderForm(QWidget* owner);

    /// The name field.
    QLineEdit* field() const { return m_field; }

signals:
    /// "Create" was clicked (or Return pressed in the field).
    void createClicked();

private:
    QLineEdit* m_field;
};

} // namespace tivra::ui::home

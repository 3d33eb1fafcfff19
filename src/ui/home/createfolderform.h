#pragma once

#include "ui/home/anchoredpopover.h"

class QLineEdit;

namespace tivra::ui::home {

/// The create-folder form: "Enter folder name", a "name" field and a "Create" button.
class CreateFolderForm final : public AnchoredPopover {
    Q_OBJECT
public:
    /// The form's size.
    static constexpr QSize size{250, 100};

    explicit CreateFolderForm(QWidget* parent = nullptr);

    /// The name field.
    QLineEdit* field() const { return m_field; }

signals:
    /// "Create" was clicked (or Return pressed in the field).
    void createClicked();

private:
    QLineEdit* m_field;
};

} // namespace tivra::ui::home

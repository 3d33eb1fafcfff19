/*
 * Builds the rename form's field and two buttons and turns clicks and Return into cancelClicked
 * and doneClicked; closing the form and renaming the folder are left to whoever connects to those
 * signals.
 */
#include "ui/home/renamefolderform.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::home {

RenameFolderForm::RenameFolderForm(QWidget* owner)
    : Popover(Kind::Interactive, owner), m_field(new QLineEdit(this)) {
    m_field->setObjectName(QStringLiteral("renameField"));
    m_field->setPlaceholderText(QStringLiteral("name"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    cancel->setObjectName(QStringLiteral("renameCancelButton"));
    done->setObjectName(QStringLiteral("renameDoneButton"));
    // Has no parent yet; addLayout below gives it to the form's own layout.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addWidget(done);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_field);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &RenameFolderForm::cancelClicked);
    // The text is read at the moment of the click and passed on unchecked, even when empty.
    connect(done, &QPushButton::clicked, this, [this] { emit doneClicked(m_field->text()); });
    // Return in the field does what Done does.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { emit doneClicked(m_field->text()); });
}

QString RenameFolderForm::text() const {
    return m_field->text();
}

} // namespace tivra::ui::home

/*
 * Lays out a prompt, a name field and a button, and reports when the user wants the folder
 * created. A click on the button and Return in the field both emit createClicked, which carries no
 * text, so a listener reads the name through field(). Nothing here checks that text: an empty
 * field is reported like any other.
 */
#include "ui/home/createfolderform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::home {

CreateFolderForm::CreateFolderForm(QWidget* parent) : AnchoredPopover(parent), m_field(new QLineEdit(this)) {
    m_field->setObjectName(QStringLiteral("newFolderNameField"));
    m_field->setPlaceholderText(QStringLiteral("name"));
    auto* create = new QPushButton(QStringLiteral("Create"), this);
    create->setObjectName(QStringLiteral("createFolderButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter folder name"), this));
    layout->addWidget(m_field);
    layout->addWidget(create, 0, Qt::AlignHCenter);
    connect(create, &QPushButton::clicked, this, &CreateFolderForm::createClicked);
    connect(m_field, &QLineEdit::returnPressed, this, &CreateFolderForm::createClicked);
}

} // namespace tivra::ui::home

/*
 * Lays out the link form and turns its two buttons into signals. Cancel only asks to be closed;
 * Add first sends the typed values if there is an address, then asks the same. The dialog never
 * hides itself, so the owner has to act on closeRequested.
 */
#include "ui/editor/createaddlinkmac.h"

#include "ui/editor/toolbarmessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::editor {

CreateAddLinkMac::CreateAddLinkMac(int screenHeight, QWidget* parent)
    : QFrame(parent), m_label(new QLineEdit(this)), m_url(new QLineEdit(this)),
      m_add(new QPushButton(QStringLiteral("Add"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    // Whole-number division: a height of 900 gives 300 by 225.
    setFixedSize(screenHeight / 3, screenHeight / 4);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto* heading = new QLabel(QStringLiteral("Create Link"), this);
    QFont font(QStringLiteral("Inter"), 17);
    font.setWeight(QFont::Medium);
    heading->setFont(font);
    heading->setContentsMargins(0, 0, 0, 10);
    column->addWidget(heading);

    m_label->setPlaceholderText(QStringLiteral("Label (Optional)"));
    m_url->setPlaceholderText(QStringLiteral("Full URL Required"));
    column->addWidget(m_label);
    column->addWidget(m_url);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(5, 5, 5, 5);
    buttons->addWidget(m_cancel, 0, Qt::AlignVCenter);
    buttons->addStretch();
    buttons->addWidget(m_add, 0, Qt::AlignVCenter);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &CreateAddLinkMac::closeRequested);
    connect(m_add, &QPushButton::clicked, this, &CreateAddLinkMac::add);
}

void CreateAddLinkMac::add() {
    const QString url = m_url->text();
    // Only a wholly empty address is held back; the text is not trimmed, so a single space is
    // still sent. An empty label is sent as it is.
    if (!url.isEmpty())
        emit toolbarTapped({QStringLiteral("addLink"),
                            {{QStringLiteral("label"), m_label->text()}, {QStringLiteral("linkUrl"), url}}});
    // Comes last, after the fields have been read, so nothing here uses the dialog once the owner
    // has been told to close it.
    emit closeRequested();
}

} // namespace tivra::ui::editor

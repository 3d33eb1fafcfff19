/*
 * Shows a text through one child label, which also stores it: text() reads it back, with no
 * separate member.
 */
#include "ui/home/messagepopover.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tivra::ui::home {

MessagePopover::MessagePopover(const QString& text, QWidget* parent)
    : AnchoredPopover(parent), m_label(new QLabel(text, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
}

QString MessagePopover::text() const {
    return m_label->text();
}

} // namespace tivra::ui::home

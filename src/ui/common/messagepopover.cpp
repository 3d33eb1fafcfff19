/*
 * Fills the message kind of popover with a single label and passes text reads and changes straight
 * to it.
 */
#include "ui/common/messagepopover.h"

#include "app/theme.h"

#include <QLabel>

namespace tivra::ui::home {

using app::FontFace;
using app::Theme;

namespace {
constexpr int margin = 10;
constexpr int textSize = 14;
} // namespace

MessagePopover::MessagePopover(const QString& text, QWidget* owner)
    : Popover(Kind::Message, owner), m_label(new QLabel(text)) {
    m_label->setFont(Theme::font(FontFace::Medium, textSize));
    // The label is created without a parent; the layout made by setContent takes it into this
    // popover.
    setContent(m_label, margin);
}

QString MessagePopover::text() const {
    return m_label->text();
}

void MessagePopover::setText(const QString& text) {
    m_label->setText(text);
    // The popover was sized for the old text.
    adjustSize();
}

} // namespace tivra::ui::home

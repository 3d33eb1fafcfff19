/*
 * Draws a toggle button whose selected state lives in a shared list of identifiers, not in the
 * button. A click edits that list, and the list's change signal schedules the repaint, so changes
 * made elsewhere show up the same way. The state is held by reference and must outlive the button.
 */
#include "ui/formatting/customheaderbuttonwithselected.h"

#include "app/statevalue.h"

#include <QPainter>

namespace tivra::ui::home {

CustomHeaderButtonWithSelected::CustomHeaderButtonWithSelected(const QString& iconImage,
                                                               const QString& identifier,
                                                               std::function<void()> action,
                                                               app::StateValue& state, QWidget* parent)
    : FormattingIconButton(iconImage, std::move(action), parent), m_identifier(identifier), m_state(state) {
    // Runs after the action connected by the base class.
    connect(this, &QToolButton::clicked, this, &CustomHeaderButtonWithSelected::flipSelection);
    connect(&state, &app::StateValue::selectedArrayChanged, this, qOverload<>(&QWidget::update));
}

bool CustomHeaderButtonWithSelected::isSelected() const {
    return m_state.selectedArray().contains(m_identifier);
}

void CustomHeaderButtonWithSelected::flipSelection() {
    QStringList selected = m_state.selectedArray();
    // Removing every occurrence means one click deselects even if the identifier was listed twice.
    if (selected.contains(m_identifier))
        selected.removeAll(m_identifier);
    else
        selected.append(m_identifier);
    m_state.setSelectedArray(selected);
}

void CustomHeaderButtonWithSelected::paintEvent(QPaintEvent* event) {
    if (isSelected()) {
        // Painted before the base class so the icon lands on top; the block ends this painter
        // before the base class paints on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x00, 0x7a, 0xff), 2));
        QRectF outline(0, 0, 30, 30);
        outline.moveCenter(QRectF(rect()).center());
        // The inset of 1 leaves room for half of the 2-wide pen, keeping the stroke inside the 30
        // x 30 square.
        painter.drawRoundedRect(outline.adjusted(1, 1, -1, -1), 9, 9);
    }
    FormattingIconButton::paintEvent(event);
}

} // namespace tivra::ui::home

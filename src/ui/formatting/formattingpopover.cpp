#include "ui/formatting/formattingpopover.h"

#include "app/theme.h"
#include "ui/common/popover.h"
#include "ui/common/windowplacement.h"

namespace tivra::ui::home {

FormattingPopover::FormattingPopover(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // A popup is a window of its own: it takes the panel colours itself, in either appearance.
    FormattingPopover::applyTheme();
    // Queued: the application's new palette reaches every widget after the theme has seen it,
    // and would otherwise win over the colours set here.
    connect(
        &app::Theme::shared(), &app::Theme::appearanceChanged, this, [this] { applyTheme(); },
        Qt::QueuedConnection);
}

void FormattingPopover::applyTheme() {
    setPalette(Popover::themedPalette(palette()));
    update();
}

void FormattingPopover::showBelow(QWidget* anchor) {
    applyTheme();
    adjustSize();
    WindowPlacement::placeNextTo(this, anchor, WindowPlacement::Side::Below);
    show();
}

void FormattingPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}

} // namespace tivra::ui::home

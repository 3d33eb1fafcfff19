/*
 * Opens a popup frame beside an anchor widget, centred along the chosen side and shifted to stay
 * on the anchor's screen.
 */
#include "ui/home/anchoredpopover.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>

namespace tivra::ui::home {

AnchoredPopover::AnchoredPopover(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
}

void AnchoredPopover::showAt(QWidget* anchor, Side side, QSize size) {
    // A default `QSize` is -1 by -1 and so not valid, whereas 0 by 0 counts as valid and is used
    // as given.
    if (!size.isValid())
        size = sizeHint();
    resize(size);
    const QRect bounds(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QPoint origin;
    switch (side) {
    case Side::Below:
        // `bottom()` is the last row inside the anchor, hence the 1.
        origin = QPoint(bounds.center().x() - size.width() / 2, bounds.bottom() + 1);
        break;
    case Side::Above:
        origin = QPoint(bounds.center().x() - size.width() / 2, bounds.top() - size.height());
        break;
    case Side::Trailing:
        origin = QPoint(bounds.right() + 1, bounds.center().y() - size.height() / 2);
        break;
    }
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // With an area from 0 to 1919 and a width of 300, x = 1700 becomes 1619. The inner maximum
        // keeps the limits in order when the popover is wider than the screen.
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    move(origin);
    show();
}

void AnchoredPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit dismissed();
}

} // namespace tivra::ui::home

/*
 * Provides the frame that popovers share: window type, theme colours, rounded shape, placement and
 * closing. The kind chosen at construction decides whether it takes input or merely floats above
 * its owner. Showing sizes the popover, places it beside its anchor and then makes it visible.
 * Hiding by any route reports a dismissal, unless the owner used the quiet close, which sets a
 * flag for the length of the hide.
 */
#include "ui/common/popover.h"

#include "app/theme.h"
#include "ui/common/windowplacement.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

namespace {
constexpr qreal cornerRadius = 10;
constexpr int textSize = 14;
} // namespace

Popover::Popover(Kind kind, QWidget* owner) : QFrame(owner), m_kind(kind) {
    // Qt::Popup takes the input and closes on a click outside; the tooltip type, with the
    // attributes below, leaves focus and clicks with the window underneath.
    if (kind == Kind::Interactive) {
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    } else {
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    // A window does not inherit its owner's font: give the content the window's text face.
    setFont(Theme::font(FontFace::Regular, textSize));
    applyTheme();
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &Popover::applyTheme);
}

// Works on a copy and replaces these roles alone. Each setColor covers the active, inactive and
// disabled groups, so disabled text gets the same colour.
QPalette Popover::themedPalette(QPalette palette) {
    const QColor text = Theme::color(ColorAsset::textColorBlack);
    palette.setColor(QPalette::Window, Theme::color(ColorAsset::darkbgcolormain));
    palette.setColor(QPalette::Base, Theme::color(ColorAsset::darkbgcolor));
    palette.setColor(QPalette::Button, Theme::color(ColorAsset::darkbgcolor));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    palette.setColor(QPalette::PlaceholderText, Theme::color(ColorAsset::gray));
    return palette;
}

void Popover::applyTheme() {
    // Set on the popover, these roles reach every child that does not set its own.
    QPalette palette = themedPalette(this->palette());
    palette.setColor(QPalette::Highlight, Theme::color(ColorAsset::systemBlue));
    palette.setColor(QPalette::HighlightedText, Theme::color(ColorAsset::selectedText));
    setPalette(palette);
    // Dividers are found by object name, because their line is drawn in WindowText and would
    // otherwise take the text colour.
    for (QFrame* divider : findChildren<QFrame*>(QStringLiteral("popoverDivider"))) {
        QPalette line = divider->palette();
        line.setColor(QPalette::WindowText, Theme::color(ColorAsset::gray));
        divider->setPalette(line);
    }
    update();
}

QFrame* Popover::makeDivider() {
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("popoverDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // Must follow the naming above: applyTheme colours the new divider by finding it among the
    // children under that name.
    applyTheme();
    return divider;
}

void Popover::setContent(QWidget* content, int margin) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(margin, margin, margin, margin);
    box->addWidget(content);
}

void Popover::showBelow(QWidget* anchor) {
    showAt(anchor, Side::Below);
}

void Popover::showAt(QWidget* anchor, Side side) {
    // Placement needs the final size, so this comes before it, and both come before show() to
    // avoid a visible jump.
    adjustSize();
    // Inside the anchor's window, on the side it has room for.
    WindowPlacement::placeNextTo(
        this, anchor, side == Side::Below ? WindowPlacement::Side::Below : WindowPlacement::Side::Trailing);
    show();
    if (m_kind == Kind::Interactive)
        raise();
}

void Popover::closeQuietly() {
    if (!isVisible())
        return;
    // hide() delivers the hide event before it returns, so the flag is still set when hideEvent
    // reads it.
    m_closingQuietly = true;
    hide();
    m_closingQuietly = false;
}

void Popover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Escape and an outside click both end here, so owners need a single signal for them.
    if (!m_closingQuietly)
        emit dismissed();
}

void Popover::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Rounded corners without relying on a compositor for transparency.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // The mask follows the size, so it is rebuilt on each resize.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void Popover::keyPressEvent(QKeyEvent* event) {
    // Handled here so that Escape also closes the popover when the base class would ignore the
    // key.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it inside the
    // mask.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, Theme::color(ColorAsset::darkbgcolormain));
    QColor edge = Theme::color(ColorAsset::gray);
    edge.setAlphaF(0.45);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape);
}

} // namespace tivra::ui::home

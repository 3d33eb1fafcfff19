#include "ui/common/panelkeeper.h"

#include "ui/common/windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tivra::ui::home {

namespace {
// Set on a dialog the keeper centres on the window, until the user moves it.
constexpr char centredProperty[] = "tivraCentredOnWindow";
} // namespace

PanelKeeper::PanelKeeper(QWidget* window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

bool PanelKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type kind = event->type();
    if ((kind != QEvent::Show && kind != QEvent::Resize && kind != QEvent::Move) || !watched->isWidgetType())
        return false;
    auto* panel = static_cast<QWidget*>(watched);
    if (!panel->isWindow() || panel == m_window)
        return false;
    const Qt::WindowType type = panel->windowType();
    if (type != Qt::Popup && type != Qt::Dialog && type != Qt::Sheet && type != Qt::Tool)
        return false;
    if (WindowPlacement::ownerWindow(panel) != m_window)
        return false;
    if (kind == QEvent::Move) {
        // Moved by the user: left where it was put from then on.
        if (event->spontaneous())
            panel->setProperty(centredProperty, false);
        return false;
    }
    if (kind == QEvent::Resize && !panel->isVisible())
        return false;
    if (kind == QEvent::Show && type != Qt::Popup && !panel->testAttribute(Qt::WA_Moved)) {
        // A dialog not placed by its owner opens centred on the window (its own show event,
        // which would centre it with no regard for the window's edges, then leaves it there).
        panel->setProperty(centredProperty, true);
    }
    // A panel that grows once shown (texts that wrap onto more lines) is placed again.
    if (panel->property(centredProperty).toBool())
        WindowPlacement::centreIn(panel, m_window);
    else
        WindowPlacement::keepInside(panel);
    return false;
}

} // namespace tivra::ui::home

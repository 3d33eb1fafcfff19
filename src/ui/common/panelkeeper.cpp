#include "ui/common/panelkeeper.h"

#include "ui/common/windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tivra::ui::home {

PanelKeeper::PanelKeeper(QWidget* window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

bool PanelKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* panel = static_cast<QWidget*>(watched);
    if (!panel->isWindow() || panel == m_window)
        return false;
    const Qt::WindowType type = panel->windowType();
    if (type != Qt::Popup && type != Qt::Dialog && type != Qt::Sheet && type != Qt::Tool)
        return false;
    if (WindowPlacement::ownerWindow(panel) != m_window)
        return false;
    if (type != Qt::Popup && !panel->testAttribute(Qt::WA_Moved)) {
        // A dialog not placed by its owner opens centred on the window (its own show event,
        // which would centre it with no regard for the window's edges, then leaves it there).
        WindowPlacement::centreIn(panel, m_window);
    } else {
        WindowPlacement::keepInside(panel);
    }
    return false;
}

} // namespace tivra::ui::home

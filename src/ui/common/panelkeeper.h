#pragma once

#include <QObject>

class QWidget;

namespace tivra::ui::home {

/// Keeps every dialog, popover and menu of one window inside it as it is shown, wherever it was
/// placed (a dialog centred on the screen, a menu at the pointer, a popover below a control near
/// the window's edge): see `WindowPlacement`. Tooltips are left where they are. Main thread only.
class PanelKeeper final : public QObject {
    Q_OBJECT
public:
    /// Watches the panels of `window` (application-wide, for as long as `window` lives).
    explicit PanelKeeper(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
};

} // namespace tivra::ui::home

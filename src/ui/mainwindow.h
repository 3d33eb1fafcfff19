#pragma once

#include <QMainWindow>

class QAction;

namespace tivra::app {
class Tivra_Notes_macApp;
}

namespace tivra::ui {

namespace home {
class HomeView;
}

/// The one window: its root view is the home screen. While the privacy lock is up, nothing
/// behind it is reachable from here either: the menu offers only Quit.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    /// Starts `app`'s cloud once the notes have been unlocked (at once when they are).
    void startCloudWhenUnlocked(app::Tivra_Notes_macApp& app);

    home::HomeView* homeView() const { return m_home; }
    /// The menu's "Cloud Sync…".
    QAction* cloudSyncAction() const { return m_cloudSyncAction; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openCloudSync();

    bool m_exposeWatched = false;
    home::HomeView* m_home = nullptr;
    QAction* m_cloudSyncAction = nullptr;
};

} // namespace tivra::ui

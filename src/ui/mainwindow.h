#pragma once

#include <QMainWindow>

namespace tivra::ui {

/// The one window: its root view is the home screen.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_exposeWatched = false;
};

} // namespace tivra::ui

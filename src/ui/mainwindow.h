#pragma once

#include <QMainWindow>

namespace tivra::ui {

/// The one window: its root view is the home screen.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace tivra::ui

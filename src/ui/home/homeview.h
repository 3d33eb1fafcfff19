#pragma once

#include <QWidget>

namespace tivra::ui::home {

/// The home screen: sidebar, notes list and editor.
class HomeView final : public QWidget {
    Q_OBJECT
public:
    explicit HomeView(QWidget* parent = nullptr);
};

} // namespace tivra::ui::home

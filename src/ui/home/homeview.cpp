#include "ui/home/homeview.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tivra::ui::home {

HomeView::HomeView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Tivra Note"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    setMinimumSize(800, 500);
}

} // namespace tivra::ui::home

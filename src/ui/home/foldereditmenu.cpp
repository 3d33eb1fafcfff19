#include "ui/home/foldereditmenu.h"

#include "app/theme.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::home {

using app::FontFace;
using app::Theme;

namespace {
constexpr int labelSize = 15;
constexpr int margin = 4;
} // namespace

FolderEditMenu::FolderEditMenu(QWidget* owner)
    : Popover(Kind::Interactive, owner), m_rename(new QPushButton(QStringLiteral("Rename Folder"), this)),
      m_delete(new QPushButton(QStringLiteral("Delete Folder"), this)) {
    setFixedSize(size);
    m_rename->setObjectName(QStringLiteral("renameFolderButton"));
    m_delete->setObjectName(QStringLiteral("deleteFolderButton"));
    QFrame* divider = makeDivider();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    for (QPushButton* button : {m_rename, m_delete}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Theme::font(FontFace::Regular, labelSize));
    }
    layout->addWidget(m_rename);
    layout->addWidget(divider);
    layout->addWidget(m_delete);
    connect(m_rename, &QPushButton::clicked, this, &FolderEditMenu::renameClicked);
    connect(m_delete, &QPushButton::clicked, this, &FolderEditMenu::deleteClicked);
}

} // namespace tivra::ui::home

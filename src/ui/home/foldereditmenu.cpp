/*
 * Builds a two-entry folder menu with a divider between the entries. Clicks are only passed on as
 * renameClicked and deleteClicked; renaming, deleting and any check beforehand are left to whoever
 * listens. Font and background come from the small style namespace, so the look can be changed
 * there without touching the constructor.
 */
#include "ui/home/foldereditmenu.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace {
// The menu's look, in one place.
namespace style {
QFont labelFont() {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(15);
    return font;
}
QColor background(const QPalette& palette) { return palette.color(QPalette::AlternateBase); }
} // namespace style
} // namespace

FolderEditMenu::FolderEditMenu(QWidget* parent)
    : AnchoredPopover(parent), m_rename(new QPushButton(QStringLiteral("Rename Folder"), this)),
      m_delete(new QPushButton(QStringLiteral("Delete Folder"), this)) {
    // The local variable hides the function of the same name, so `this->` is needed to call it.
    // Only the Window role is replaced in this copy, with the palette's own AlternateBase colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, style::background(palette));
    setPalette(palette);
    m_rename->setObjectName(QStringLiteral("renameFolderButton"));
    m_delete->setObjectName(QStringLiteral("deleteFolderButton"));
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    for (QPushButton* button : {m_rename, m_delete}) {
        button->setFlat(true);
        button->setFont(style::labelFont());
    }
    layout->addWidget(m_rename);
    layout->addWidget(divider);
    layout->addWidget(m_delete);
    connect(m_rename, &QPushButton::clicked, this, &FolderEditMenu::renameClicked);
    connect(m_delete, &QPushButton::clicked, this, &FolderEditMenu::deleteClicked);
}

} // namespace tivra::ui::home

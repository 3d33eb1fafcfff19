#include "ui/home/splitviewbutton.h"

#include "core/log.h"
#include "ui/home/foldereditmenu.h"
#include "ui/home/messagepopover.h"
#include "ui/home/renamefolderform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace tivra::ui::home {

namespace {
// The row's look, in one place.
namespace style {
constexpr int iconSize = 21;
constexpr int alertMilliseconds = 3000;
QFont labelFont() {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(17);
    font.setWeight(QFont::Medium);
    return font;
}
QFont countFont() {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    return font;
}
} // namespace style

/// The icon drawn as a template: its shape filled with `color`.
QIcon tinted(const QIcon& icon, const QColor& color) {
    QPixmap pixmap = icon.pixmap(QSize(style::iconSize, style::iconSize));
    if (pixmap.isNull())
        return icon;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    return QIcon(pixmap);
}
} // namespace

SplitViewButton::SplitViewButton(const QIcon& image, const QString& folderNameText, std::function<void()> action,
                                 QWidget* parent)
    : QWidget(parent), m_name(folderNameText), m_textColor(palette().color(QPalette::WindowText)), m_image(image),
      m_action(std::move(action)), m_main(new QToolButton(this)), m_plus(new QLabel(this)), m_number(new QLabel(this)) {
    setFixedHeight(rowHeight);
    m_main->setObjectName(QStringLiteral("rowButton"));
    m_main->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_main->setAutoRaise(true);
    m_main->setIconSize(QSize(style::iconSize, style::iconSize));
    m_main->setFont(style::labelFont());
    m_main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_plus->hide();
    m_number->setObjectName(QStringLiteral("countLabel"));
    m_number->setFont(style::countFont());
    m_number->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 8, 0);
    layout->addWidget(m_main, 1);
    layout->addWidget(m_plus);
    layout->addWidget(m_number);
    connect(m_main, &QToolButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    refreshLook();
}

void SplitViewButton::setIconPlus(const std::optional<QIcon>& icon) {
    m_iconPlus = icon;
    refreshLook();
}

void SplitViewButton::setIconEdit(const std::optional<QIcon>& icon) {
    m_iconEdit = icon;
    if (m_iconEdit && !m_edit) {
        m_edit = new QToolButton(this);
        m_edit->setObjectName(QStringLiteral("editButton"));
        m_edit->setAutoRaise(true);
        m_edit->setIconSize(QSize(style::iconSize, style::iconSize));
        static_cast<QHBoxLayout*>(layout())->insertWidget(2, m_edit);
        connect(m_edit, &QToolButton::clicked, this, [this] { setShowPopOver(!m_showPopOver); });
    }
    if (m_edit)
        m_edit->setVisible(bool(m_iconEdit));
    refreshLook();
}

void SplitViewButton::setFolderNameText(const QString& text) {
    m_name = text;
    refreshLook();
}

void SplitViewButton::setNumberOfText(int count) {
    m_count = count;
    refreshLook();
}

void SplitViewButton::setTextColor(const QColor& color) {
    m_textColor = color;
    refreshLook();
}

void SplitViewButton::setClickEnabled(bool enabled) {
    m_main->setEnabled(enabled);
}

void SplitViewButton::refreshLook() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, m_textColor);
    palette.setColor(QPalette::WindowText, m_textColor);
    m_main->setPalette(palette);
    m_number->setPalette(palette);
    m_main->setIcon(tinted(m_image, m_textColor));
    m_main->setText(m_name);
    m_plus->setVisible(bool(m_iconPlus));
    if (m_iconPlus)
        m_plus->setPixmap(tinted(*m_iconPlus, m_textColor).pixmap(QSize(style::iconSize, style::iconSize)));
    if (m_edit && m_iconEdit)
        m_edit->setIcon(tinted(*m_iconEdit, m_textColor));
    m_number->setText(QString::number(m_count));
    m_number->setVisible(m_count != 0);
}

void SplitViewButton::setShowPopOver(bool show) {
    if (!m_iconEdit || m_showPopOver == show)
        return;
    m_showPopOver = show;
    if (show) {
        if (!m_menu) {
            m_menu = new FolderEditMenu(this);
            connect(m_menu, &FolderEditMenu::dismissed, this, [this] { setShowPopOver(false); });
            connect(m_menu, &FolderEditMenu::renameClicked, this, [this] {
                setRenameShow(true);
                setShowPopOver(false);
            });
            connect(m_menu, &FolderEditMenu::deleteClicked, this, &SplitViewButton::deleteClicked);
        }
        m_menu->showAt(m_edit, AnchoredPopover::Side::Trailing, FolderEditMenu::size);
    } else if (m_menu) {
        m_menu->hide();
    }
}

void SplitViewButton::setRenameShow(bool show) {
    if (!m_iconEdit || m_renameShow == show)
        return;
    m_renameShow = show;
    if (show) {
        if (!m_renameForm) {
            m_renameForm = new RenameFolderForm(this);
            connect(m_renameForm, &RenameFolderForm::dismissed, this, [this] { setRenameShow(false); });
            connect(m_renameForm, &RenameFolderForm::cancelClicked, this, [this] { setRenameShow(false); });
            connect(m_renameForm, &RenameFolderForm::doneClicked, this, [this](const QString& text) {
                setRenameShow(false);
                if (m_renameAction)
                    m_renameAction(text);
            });
        }
        m_renameForm->showAt(m_edit, AnchoredPopover::Side::Trailing);
        m_renameForm->field()->setFocus();
    } else if (m_renameForm) {
        m_renameForm->hide();
    }
}

void SplitViewButton::setAlertFirstDeleteNote(bool show) {
    if (!m_iconEdit || m_alertFirstDeleteNote == show)
        return;
    m_alertFirstDeleteNote = show;
    if (show) {
        if (!m_alert) {
            m_alert = new MessagePopover(firstDeleteMessage, this);
            connect(m_alert, &MessagePopover::dismissed, this, [this] { setAlertFirstDeleteNote(false); });
        }
        QWidget* anchor = m_menu && m_menu->isVisible() ? static_cast<QWidget*>(m_menu->deleteButton()) : m_edit;
        m_alert->showAt(anchor, AnchoredPopover::Side::Below);
    } else if (m_alert) {
        m_alert->hide();
    }
}

void SplitViewButton::deleteClicked() {
    core::Log::line(QStringLiteral("SplitViewButton"), QStringLiteral("count >>> %1").arg(m_count));
    if (m_count < 1) {
        if (m_deleteAction)
            m_deleteAction();
        return;
    }
    setAlertFirstDeleteNote(true);
    QTimer::singleShot(style::alertMilliseconds, this, [this] { setAlertFirstDeleteNote(false); });
}

} // namespace tivra::ui::home

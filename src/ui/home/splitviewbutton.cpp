/*
 * Draws a sidebar row whose label is shortened to the room it has, and runs the menu, rename form
 * and message that belong to its edit icon. Those three are created on first use and then kept as
 * children. Each has a flag and a setter that returns early when the flag already matches, so a
 * popover's own dismissal and a call from code can both go through the setter. From the menu, a
 * rename ends in m_renameAction, and a delete in m_deleteAction or, while the count is above zero,
 * in the message.
 */
#include "ui/home/splitviewbutton.h"

#include "app/theme.h"
#include "core/log.h"
#include "ui/common/messagepopover.h"
#include "ui/common/plaintext.h"
#include "ui/home/foldereditmenu.h"
#include "ui/home/logcategories.h"
#include "ui/home/renamefolderform.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

namespace {
constexpr int iconSize = 21;
constexpr int labelSize = 17;
constexpr int countSize = 16;
} // namespace

SplitViewButton::SplitViewButton(const QString& image, const QString& folderNameText,
                                 std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_name(folderNameText), m_textColor(Theme::color(ColorAsset::textColorBlack)),
      m_image(image), m_action(std::move(action)), m_main(new QToolButton(this)), m_plus(new QLabel(this)),
      m_number(new QLabel(this)) {
    setFixedHeight(rowHeight);
    m_main->setObjectName(QStringLiteral("rowButton"));
    m_main->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_main->setAutoRaise(true);
    m_main->setCursor(Qt::PointingHandCursor);
    m_main->setIconSize(QSize(iconSize, iconSize));
    m_main->setFont(Theme::font(FontFace::Medium, labelSize));
    // A long name is elided to the room left beside the edit icon and the count, never wider.
    m_main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The explicit minimum replaces the button's own, which follows its text and would stop the
    // row from getting narrower than the name.
    m_main->setMinimumWidth(iconSize);
    // Watches the button rather than the row, as the room for the name depends on the button's own
    // width and font.
    m_main->installEventFilter(this);
    m_plus->hide();
    m_number->setObjectName(QStringLiteral("countLabel"));
    m_number->setFont(Theme::font(FontFace::Medium, countSize));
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
    refreshIcons();
    updateLabel();
    refreshCount();
}

void SplitViewButton::setIconPlus(const std::optional<QString>& image) {
    m_iconPlus = image;
    refreshIcons();
}

// The edit button is made for the first image and afterwards only hidden or shown, so m_edit can
// exist while m_iconEdit is empty.
void SplitViewButton::setIconEdit(const std::optional<QString>& image) {
    m_iconEdit = image;
    if (m_iconEdit && !m_edit) {
        m_edit = new QToolButton(this);
        m_edit->setObjectName(QStringLiteral("editButton"));
        m_edit->setAutoRaise(true);
        m_edit->setCursor(Qt::PointingHandCursor);
        m_edit->setIconSize(QSize(iconSize, iconSize));
        // Place 2 is after the label (0) and the second icon (1), which pushes the count to the
        // end.
        static_cast<QHBoxLayout*>(layout())->insertWidget(2, m_edit);
        connect(m_edit, &QToolButton::clicked, this, [this] { setShowPopOver(!m_showPopOver); });
    }
    if (m_edit)
        m_edit->setVisible(bool(m_iconEdit));
    refreshIcons();
}

void SplitViewButton::setFolderNameText(const QString& text) {
    if (text == m_name)
        return;
    m_name = text;
    updateLabel();
}

void SplitViewButton::setNumberOfText(int count) {
    if (count == m_count)
        return;
    m_count = count;
    refreshCount();
}

void SplitViewButton::setTextColor(const QColor& color) {
    if (color == m_textColor)
        return;
    m_textColor = color;
    refreshIcons();
}

void SplitViewButton::setNotSyncedTip(const QString& tip) {
    if (tip == m_notSyncedTip)
        return;
    m_notSyncedTip = tip;
    refreshIcons();
    updateLabel();
}

void SplitViewButton::setClickEnabled(bool enabled) {
    m_main->setEnabled(enabled);
}

QPixmap SplitViewButton::iconPixmap(const QString& image) const {
    return Theme::pixmap(image, QSize(iconSize, iconSize), devicePixelRatioF(), m_textColor);
}

void SplitViewButton::refreshIcons() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, m_textColor);
    palette.setColor(QPalette::WindowText, m_textColor);
    m_main->setPalette(palette);
    m_number->setPalette(palette);
    // The mark recolours the main icon only; the second icon and the edit icon keep m_textColor.
    m_main->setIcon(m_notSyncedTip.isEmpty() ? iconPixmap(m_image)
                                             : Theme::pixmap(m_image, QSize(iconSize, iconSize),
                                                             devicePixelRatioF(), QColor(0xFF, 0x95, 0x00)));
    m_plus->setVisible(bool(m_iconPlus));
    if (m_iconPlus)
        m_plus->setPixmap(iconPixmap(*m_iconPlus));
    if (m_edit && m_iconEdit)
        m_edit->setIcon(iconPixmap(*m_iconEdit));
}

void SplitViewButton::refreshCount() {
    m_number->setText(QString::number(m_count));
    m_number->setVisible(m_count != 0);
}

// Measures as the button draws: the "&" that marks a shortcut takes no width, and "&&" counts as
// one "&".
int SplitViewButton::textWidth(const QString& label) const {
    return m_main->fontMetrics().size(Qt::TextShowMnemonic, label).width();
}

// Fits the name to the button and rebuilds the tooltip. If the button wants 140 for a text 100
// wide, m_labelChrome is 40; at a width of 120 the room is 80, and a name 100 wide is cut to fit
// it.
void SplitViewButton::updateLabel() {
    // The room for text: the button less what it needs around its text (icon, spacing, margins),
    // measured once while it shows some text (an empty label needs less around it), and again
    // after a change of font or style.
    if (!m_labelChrome) {
        // An empty button gets the whole name just to be measured. If the name is empty too,
        // m_labelChrome stays unset and a later call measures.
        if (m_main->text().isEmpty())
            m_main->setText(PlainText::buttonLabel(m_name));
        if (!m_main->text().isEmpty())
            m_labelChrome = m_main->sizeHint().width() - textWidth(m_main->text());
        m_elidedRoom = -1; // the text shown now may be the whole name
    }
    const int room = std::max(m_main->width() - m_labelChrome.value_or(0), 0);
    // Shaping the text is the costly part of a row: it is elided again only for another name or room.
    if (m_name != m_elidedName || room != m_elidedRoom) {
        m_shownName = m_main->fontMetrics().elidedText(m_name, Qt::ElideRight, room);
        m_elidedName = m_name;
        m_elidedRoom = room;
        // The name is the user's or the cloud's text: shown as it is, "&" included, markup not read.
        m_main->setText(PlainText::buttonLabel(m_shownName));
    }
    QString tip = m_shownName == m_name ? QString() : m_name;
    if (!m_notSyncedTip.isEmpty())
        tip = tip.isEmpty() ? m_notSyncedTip : tip + QLatin1Char('\n') + m_notSyncedTip;
    m_main->setToolTip(tip.isEmpty() ? QString() : PlainText::toolTip(tip));
}

QSize SplitViewButton::sizeHint() const {
    // As wide as the whole label needs, however much of it is shown now.
    QSize hint = QWidget::sizeHint();
    // Swaps the width of the shown text for that of the whole name: a hint of 150 with 60 shown
    // and 100 needed becomes 190. Otherwise a shortened row would ask only for the room it already
    // has.
    hint.rwidth() += textWidth(PlainText::buttonLabel(m_name)) - textWidth(m_main->text());
    return hint;
}

// Reacts to changes of the button and then passes the event on. A new font or style makes the
// measured m_labelChrome invalid; a new width only changes the room.
bool SplitViewButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_main && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        m_labelChrome.reset();
        m_elidedRoom = -1;
        updateLabel();
    } else if (watched == m_main && event->type() == QEvent::Resize) {
        updateLabel();
    }
    return QWidget::eventFilter(watched, event);
}

FolderEditMenu* SplitViewButton::ensureMenu() {
    if (!m_menu) {
        m_menu = new FolderEditMenu(this);
        connect(m_menu, &FolderEditMenu::dismissed, this, [this] { setShowPopOver(false); });
        connect(m_menu, &FolderEditMenu::renameClicked, this, [this] {
            setRenameShow(true);
            setShowPopOver(false);
        });
        // deleteClicked does not close the menu itself, so the message can point at the menu's
        // delete button.
        connect(m_menu, &FolderEditMenu::deleteClicked, this, &SplitViewButton::deleteClicked);
    }
    return m_menu;
}

RenameFolderForm* SplitViewButton::ensureRenameForm() {
    if (!m_renameForm) {
        m_renameForm = new RenameFolderForm(this);
        connect(m_renameForm, &RenameFolderForm::dismissed, this, [this] { setRenameShow(false); });
        connect(m_renameForm, &RenameFolderForm::cancelClicked, this, [this] { setRenameShow(false); });
        connect(m_renameForm, &RenameFolderForm::doneClicked, this, [this](const QString& text) {
            // The form is closed before the action runs, so the action meets the row with
            // renameShow() already false.
            setRenameShow(false);
            if (m_renameAction)
                m_renameAction(text);
        });
    }
    return m_renameForm;
}

MessagePopover* SplitViewButton::ensureAlert() {
    if (!m_alert) {
        m_alert = new MessagePopover(firstDeleteMessage, this);
        connect(m_alert, &MessagePopover::dismissed, this, [this] { setAlertFirstDeleteNote(false); });
    }
    return m_alert;
}

void SplitViewButton::setShowPopOver(bool show) {
    if (!m_iconEdit || m_showPopOver == show)
        return;
    // The flag changes before the popover does, so a dismissal reported meanwhile finds it equal
    // and stops at the check above.
    m_showPopOver = show;
    if (show)
        ensureMenu()->showAt(m_edit, Popover::Side::Trailing);
    else if (m_menu)
        m_menu->closeQuietly();
}

// The field is refilled at each opening, so text left from a cancelled rename does not come back.
void SplitViewButton::setRenameShow(bool show) {
    if (!m_iconEdit || m_renameShow == show)
        return;
    m_renameShow = show;
    if (show) {
        // The form starts with the folder's name, all of it selected: typing replaces it.
        ensureRenameForm()->field()->setText(m_name);
        m_renameForm->field()->selectAll();
        m_renameForm->showAt(m_edit, Popover::Side::Trailing);
        m_renameForm->field()->setFocus();
    } else if (m_renameForm) {
        m_renameForm->closeQuietly();
    }
}

void SplitViewButton::setAlertFirstDeleteNote(bool show) {
    if (!m_iconEdit || m_alertFirstDeleteNote == show)
        return;
    m_alertFirstDeleteNote = show;
    if (show) {
        QWidget* anchor =
            m_menu && m_menu->isVisible() ? static_cast<QWidget*>(m_menu->deleteButton()) : m_edit;
        ensureAlert()->showBelow(anchor);
    } else if (m_alert) {
        m_alert->closeQuietly();
    }
}

// Runs the delete action only while the count is below 1; from 1 on the message appears and no
// action runs.
void SplitViewButton::deleteClicked() {
    core::Log::line(lcHome(), QStringLiteral("SplitViewButton"), QStringLiteral("count >>> %1").arg(m_count));
    if (m_count < 1) {
        if (m_deleteAction)
            m_deleteAction();
        return;
    }
    setAlertFirstDeleteNote(true);
    // The timer is tied to the row, so it does not fire once the row is destroyed; if the message
    // is already gone, the setter returns early.
    QTimer::singleShot(m_alertMilliseconds, this, [this] { setAlertFirstDeleteNote(false); });
}

} // namespace tivra::ui::home

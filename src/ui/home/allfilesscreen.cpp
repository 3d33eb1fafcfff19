#include "ui/home/allfilesscreen.h"

#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "data/recentlydeleted.h"
#include "ui/home/noteactions.h"
#include "ui/home/notelistmodel.h"
#include "ui/home/noteopener.h"
#include "ui/home/noterowdelegate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::Theme;

AllFilesScreen::AllFilesScreen(QWidget* parent) : AllFilesScreen(app::StateValue::shared(), parent) {}

AllFilesScreen::AllFilesScreen(app::StateValue& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(new NoteListModel(state, this)), m_list(new QListView(this)),
      m_emptyText(new QLabel(this)) {
    setObjectName(QStringLiteral("AllFilesScreen"));
    // At most a third of the screen's visible height wide (the height, not the width), and never
    // so narrow that a row's date is cut.
    setMaximumWidth(app::ScreenMetrics::height() / 3);
    setMinimumWidth(NoteRowDelegate::minimumWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    setAutoFillBackground(true);

    m_list->setObjectName(QStringLiteral("notesListView"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NoteRowDelegate(m_list));
    // Every row has the same height: the view then lays out any number of rows at once.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // The rows are as wide as the list: lay them out again when it changes width.
    m_list->viewport()->installEventFilter(this);

    m_emptyText->setObjectName(QStringLiteral("notesListEmptyText"));
    m_emptyText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_emptyText->setWordWrap(true);
    m_emptyText->setContentsMargins(16, 24, 16, 0);
    layout->insertWidget(0, m_emptyText);
    layout->setStretch(1, 1);

    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListView::customContextMenuRequested, this, &AllFilesScreen::showRowMenu);
    connect(m_model, &QAbstractItemModel::modelReset, this, &AllFilesScreen::updateEmptyText);
    connect(m_list, &QListView::clicked, this, &AllFilesScreen::select);
    connect(m_list, &QListView::activated, this, &AllFilesScreen::select);
    m_list->installEventFilter(this);
    // Connected after the model's own handler: the rows are those of the folder shown by then.
    connect(&m_state, &app::StateValue::currentSelectedNoteChanged, this, &AllFilesScreen::revealCurrent);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &AllFilesScreen::applyTheme);
    applyTheme();
    updateEmptyText();
}

void AllFilesScreen::updateEmptyText() {
    // Recently Deleted says what it is, and says so too when it holds nothing.
    if (!m_state.isRecentlyDeletedShown()) {
        m_emptyText->hide();
        return;
    }
    m_emptyText->setText(
        m_model->rowCount() == 0
            ? QStringLiteral("No deleted notes. Deleted notes stay here for %1 days.")
                  .arg(data::RecentlyDeleted::keepDays)
            : QStringLiteral("Deleted notes stay here for %1 days, then they are removed for good. "
                             "Open one to restore it or delete it now.")
                  .arg(data::RecentlyDeleted::keepDays));
    m_emptyText->show();
}

void AllFilesScreen::showRowMenu(const QPoint& position) {
    const QModelIndex index = m_list->indexAt(position);
    if (!index.isValid() || !m_state.isRecentlyDeletedShown())
        return;
    const QString id = m_model->note(index.row()).id;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("deletedNoteMenu"));
    menu.addAction(QStringLiteral("Restore"), this, [this, id] { NoteActions::restoreAndShow(m_state, id); });
    // Removing for good is confirmed where the note shows: it is opened, and its bar asks.
    menu.addAction(QStringLiteral("Delete Now…"), this, [this, id] {
        const int row = m_model->rowOf(id);
        if (row < 0)
            return;
        select(m_model->index(row));
        if (m_state.selectedNoteDeleted())
            emit deleteNowRequested();
    });
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

QSize AllFilesScreen::sizeHint() const {
    // All the width the window allows, up to the limit.
    return QSize(maximumWidth(), QWidget::sizeHint().height());
}

bool AllFilesScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        m_list->doItemsLayout();
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (handleKey(key->key()))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool AllFilesScreen::handleKey(int key) {
    const int rows = m_model->rowCount();
    const int marked = m_model->rowOf(m_state.currentSelectedNote());
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (rows == 0)
            return true;
        // From the marked row, or into the list from its top (Down) or its end (Up).
        int next = key == Qt::Key_Down ? marked + 1 : (marked < 0 ? rows - 1 : marked - 1);
        next = std::clamp(next, 0, rows - 1);
        if (next != marked)
            select(m_model->index(next));
        return true;
    }
    case Qt::Key_Delete: {
        // The marked row is the open note: the same deletion as the toolbar's Delete button.
        if (marked < 0 || m_state.selectedNotes().id != m_state.currentSelectedNote())
            return true;
        if (m_state.isRecentlyDeletedShown()) {
            if (m_state.selectedNoteDeleted())
                emit deleteNowRequested();
        } else {
            emit deleteRequested();
        }
        return true;
    }
    default:
        return false;
    }
}

void AllFilesScreen::revealCurrent() {
    const int row = m_model->rowOf(m_state.currentSelectedNote());
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
}

void AllFilesScreen::applyTheme() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::color(ColorAsset::darkbgcolor));
    palette.setColor(QPalette::Base, Theme::color(ColorAsset::darkbgcolor));
    setPalette(palette);
    QPalette text = m_emptyText->palette();
    text.setColor(QPalette::WindowText, Theme::color(ColorAsset::gray));
    m_emptyText->setPalette(text);
    // The rows take their colours from the theme when painted.
    m_list->viewport()->update();
}

void AllFilesScreen::select(const QModelIndex& index) {
    const data::NoteListItem item = m_model->note(index.row());
    if (item == data::NoteListItem())
        return;
    if (m_state.isRecentlyDeletedShown()) {
        // Opened read-only, from Recently Deleted.
        const std::optional<data::Note> note = NoteOpener::deletedNote(item.id);
        if (!note)
            return;
        m_state.selectDeletedNote(*note);
        m_state.setCurrentSelectedNote(note->id);
        return;
    }
    const std::optional<data::Note> note = NoteOpener::note(item);
    if (!note)
        return;
    m_state.setSelectedNotes(*note);
    m_state.setCurrentSelectedNote(note->id);
}

} // namespace tivra::ui::home

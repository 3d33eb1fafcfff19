#include "ui/home/allfilesscreen.h"

#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "ui/home/notelistmodel.h"
#include "ui/home/noteopener.h"
#include "ui/home/noterowdelegate.h"

#include <QEvent>
#include <QListView>
#include <QStyle>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::Theme;

AllFilesScreen::AllFilesScreen(QWidget* parent) : AllFilesScreen(app::StateValue::shared(), parent) {}

AllFilesScreen::AllFilesScreen(app::StateValue& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(new NoteListModel(state, this)), m_list(new QListView(this)) {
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

    connect(m_list, &QListView::clicked, this, &AllFilesScreen::select);
    connect(m_list, &QListView::activated, this, &AllFilesScreen::select);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &AllFilesScreen::applyTheme);
    applyTheme();
}

QSize AllFilesScreen::sizeHint() const {
    // All the width the window allows, up to the limit.
    return QSize(maximumWidth(), QWidget::sizeHint().height());
}

bool AllFilesScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        m_list->doItemsLayout();
    return QWidget::eventFilter(watched, event);
}

void AllFilesScreen::applyTheme() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::color(ColorAsset::darkbgcolor));
    palette.setColor(QPalette::Base, Theme::color(ColorAsset::darkbgcolor));
    setPalette(palette);
    // The rows take their colours from the theme when painted.
    m_list->viewport()->update();
}

void AllFilesScreen::select(const QModelIndex& index) {
    const data::NoteListItem item = m_model->note(index.row());
    if (item == data::NoteListItem())
        return;
    const std::optional<data::Note> note = NoteOpener::note(item);
    if (!note)
        return;
    m_state.setSelectedNotes(*note);
    m_state.setCurrentSelectedNote(note->id);
}

} // namespace tivra::ui::home

#include "ui/home/allfilesscreen.h"

#include "app/statevalue.h"
#include "ui/home/notelistmodel.h"
#include "ui/home/noterowdelegate.h"

#include <QGuiApplication>
#include <QListView>
#include <QScreen>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace {
// The column's look, in one place.
namespace style {
/// The visible height of the main screen, read once per process (900 when there is no screen).
int screenHeight() {
    static const int height = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry().height() : 900;
    }();
    return height;
}
int maximumWidth() { return screenHeight() / 3; }
QColor background(const QPalette& palette) { return palette.color(QPalette::Window); }
} // namespace style
} // namespace

AllFilesScreen::AllFilesScreen(QWidget* parent) : AllFilesScreen(app::StateValue::shared(), parent) {}

AllFilesScreen::AllFilesScreen(app::StateValue& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(new NoteListModel(state, this)), m_list(new QListView(this)) {
    setObjectName(QStringLiteral("AllFilesScreen"));
    setMaximumWidth(style::maximumWidth());

    m_list->setObjectName(QStringLiteral("notesListView"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NoteRowDelegate(m_list));
    // Every row has the same height: the view then lays out any number of rows at once.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, style::background(palette));
    m_list->setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    connect(m_list, &QListView::clicked, this, &AllFilesScreen::select);
    connect(m_list, &QListView::activated, this, &AllFilesScreen::select);
}

void AllFilesScreen::select(const QModelIndex& index) {
    const data::Note note = m_model->note(index.row());
    if (note.isEmpty())
        return;
    m_state.setSelectedNotes(note);
    m_state.setCurrentSelectedNote(note.id);
}

} // namespace tivra::ui::home

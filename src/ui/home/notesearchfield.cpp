#include "ui/home/notesearchfield.h"

#include "app/statevalue.h"
#include "data/lsmanager.h"
#include "data/notetitlesearch.h"
#include "ui/home/searchresultspopover.h"
#include "ui/home/textclusters.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>

namespace tivra::ui::home {

namespace {
// The field's look, in one place.
namespace style {
constexpr int fieldWidth = 300;
constexpr int padding = 20;
constexpr int boxHeight = 40;
QIcon searchIcon() { return QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView); }
const char* boxStyleSheet = "#searchBox { background: rgba(128, 128, 128, 51); border-radius: 3px; }"
                            "#searchBox QLineEdit { border: none; background: transparent; color: gray; }";
} // namespace style
} // namespace

NoteSearchField::NoteSearchField(QWidget* parent)
    : NoteSearchField(app::StateValue::shared(), data::LSManager::storePath(), parent) {}

NoteSearchField::NoteSearchField(app::StateValue& state, const QString& storePath, QWidget* parent)
    : QWidget(parent), m_state(state), m_search(std::make_unique<data::NoteTitleSearch>(storePath)),
      m_field(new QLineEdit(this)) {
    setObjectName(QStringLiteral("searchBox"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(style::boxStyleSheet));
    setFixedSize(style::fieldWidth + 2 * style::padding, style::boxHeight);

    auto* icon = new QLabel(this);
    icon->setPixmap(style::searchIcon().pixmap(16, 16));
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(placeholder);
    m_field->setFrame(false);
    m_field->setFocusPolicy(Qt::ClickFocus);
    m_field->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(style::padding / 2, 0, style::padding / 2, 0);
    layout->addWidget(icon);
    layout->addWidget(m_field, 1);

    connect(m_field, &QLineEdit::textChanged, this, &NoteSearchField::textChanged);
}

NoteSearchField::~NoteSearchField() = default;

QString NoteSearchField::searchText() const {
    return m_field->text();
}

void NoteSearchField::textChanged(const QString& text) {
    if (text.isEmpty()) {
        m_searchList.clear();
        refreshPopover();
    }
    if (!TextClusters::longerThan(text, minimumQueryLength - 1))
        return; // one or two characters keep the previous results
    QPointer<NoteSearchField> self(this);
    const quint64 ticket = ++m_started;
    m_search->search(text, [self, ticket, text](const data::Result<QList<data::Note>>& result) {
        if (self)
            self->applyResult(ticket, text, result.isSuccess() ? &result.value() : nullptr);
    });
}

void NoteSearchField::applyResult(quint64 ticket, const QString& query, const QList<data::Note>* notes) {
    // Results come in the order the searches were started; never let an earlier one replace a
    // later one, whatever the searcher does.
    if (ticket <= m_applied)
        return;
    m_applied = ticket;
    m_appliedQuery = query;
    setSearchFocused(!m_searchFocused);
    if (!notes) {
        m_emptySearchResultMsg = true;
        m_searchList.clear();
        refreshPopover();
    } else if (!notes->isEmpty()) {
        m_emptySearchResultMsg = false;
        m_searchList = *notes;
        refreshPopover();
        setShowSearchSheet(true);
    } else {
        m_emptySearchResultMsg = true;
        m_searchList.clear();
        refreshPopover();
        setShowSearchSheet(true);
    }
    emit resultsApplied();
}

void NoteSearchField::setSearchFocused(bool focused) {
    m_searchFocused = focused;
    // Clicking always focuses the field; tabbing into it only while the flag is set.
    m_field->setFocusPolicy(focused ? Qt::StrongFocus : Qt::ClickFocus);
}

void NoteSearchField::refreshPopover() {
    if (!m_popover)
        return;
    QStringList titles;
    titles.reserve(m_searchList.size());
    for (const data::Note& note : std::as_const(m_searchList))
        titles.append(note.title);
    m_popover->setContents(titles, m_emptySearchResultMsg);
}

void NoteSearchField::setShowSearchSheet(bool show) {
    if (m_showSearchSheet == show) {
        if (show && m_popover && !m_popover->isVisible())
            m_popover->showAt(this, AnchoredPopover::Side::Below, SearchResultsPopover::size);
        return;
    }
    m_showSearchSheet = show;
    if (!show) {
        if (m_popover)
            m_popover->hide();
        return;
    }
    if (!m_popover) {
        m_popover = new SearchResultsPopover(this);
        m_popover->setKeyTarget(m_field);
        connect(m_popover, &SearchResultsPopover::dismissed, this, [this] { setShowSearchSheet(false); });
        connect(m_popover, &SearchResultsPopover::chosen, this, &NoteSearchField::choose);
        refreshPopover();
    }
    m_popover->showAt(this, AnchoredPopover::Side::Below, SearchResultsPopover::size);
    // Typing goes on in the field while the popover is open.
    setSearchFocused(true);
    m_field->setFocus();
}

void NoteSearchField::choose(int row) {
    if (row < 0 || row >= m_searchList.size())
        return;
    const data::Note note = m_searchList.at(row);
    setShowSearchSheet(false);
    m_state.setSelectedNotes(note);
    m_state.setCurrentSelectedNote(note.id);
    m_field->clear(); // empties the results too
}

bool NoteSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field) {
        if (event->type() == QEvent::MouseButtonPress)
            setSearchFocused(true);
        if (event->type() == QEvent::KeyPress && m_popover && m_showSearchSheet) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (m_popover->handleKey(key))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tivra::ui::home

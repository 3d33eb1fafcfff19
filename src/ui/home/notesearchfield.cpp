/*
 * Turns text typed into the toolbar box into note searches and shows the matches in a popover. A
 * text change reaches startSearch, which numbers the search with a ticket and asks one of two
 * searchers; its callback leads to apply, which drops outdated tickets, stores the matches and
 * opens the popover. m_showsHits says which of the two result lists is current, and the popover's
 * row numbers index into that list. Choosing a row writes the folder and note to m_state, then
 * clears the field, which empties the lists through textChanged.
 */
#include "ui/home/notesearchfield.h"

#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "core/settings.h"
#include "data/foldermodel.h"
#include "data/imoportantfunctions.h"
#include "data/lsmanager.h"
#include "data/notecontentsearch.h"
#include "data/noteslsmanager.h"
#include "data/notetitlesearch.h"
#include "data/textclusters.h"
#include "ui/home/noteopener.h"
#include "ui/home/searchresultspopover.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <optional>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::Theme;

namespace {
constexpr int fieldWidth = 300;
constexpr int padding = 20;
constexpr int boxHeight = 40;
constexpr int iconSize = 16;
constexpr qreal fillOpacity = 0.2;
constexpr qreal placeholderOpacity = 0.7;
const QString searchImage = QStringLiteral("magnifyingglass");
} // namespace

NoteSearchField::NoteSearchField(QWidget* parent)
    : NoteSearchField(app::StateValue::shared(), data::LSManager::storePath(), parent) {}

NoteSearchField::NoteSearchField(app::StateValue& state, const QString& storePath, QWidget* parent)
    : QWidget(parent), m_state(state), m_storePath(storePath),
      m_search(std::make_unique<data::NoteTitleSearch>(storePath)),
      m_contentSearch(std::make_unique<data::NoteContentSearch>(storePath)), m_icon(new QLabel(this)),
      m_field(new QLineEdit(this)) {
    setObjectName(QStringLiteral("searchBox"));
    // A plain QWidget subclass paints no style sheet background without this attribute, and the
    // #searchBox rule in applyTheme finds the widget by the object name above.
    setAttribute(Qt::WA_StyledBackground);
    // Its full width where the toolbar has room; down to half of it in a narrow window.
    setFixedHeight(boxHeight);
    // The side paddings come on top of the field width: at least 300 / 2 + 2 * 20 = 190 pixels, at
    // most 340.
    setMinimumWidth(fieldWidth / 2 + 2 * padding);
    setMaximumWidth(fieldWidth + 2 * padding);

    m_icon->setFixedSize(iconSize, iconSize);
    setFocusProxy(m_field);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(titlesPlaceholder);
    m_field->setFrame(false);
    m_field->setFocusPolicy(Qt::ClickFocus);
    m_field->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding / 2, 0, padding / 2, 0);
    layout->addWidget(m_icon);
    layout->addWidget(m_field, 1);

    connect(m_field, &QLineEdit::textChanged, this, &NoteSearchField::textChanged);
    m_contentSearch->catchUpWhenIdle(indexIdleMilliseconds, data::NotesLSManager::shared());
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &NoteSearchField::applyTheme);
    applyTheme();
}

QSize NoteSearchField::sizeHint() const {
    return QSize(maximumWidth(), boxHeight);
}

// Runs from the constructor and again when the appearance changes, since the style sheet, palette
// and icon hold colours already worked out. The box's opacity becomes an alpha of 0.2 * 255 = 51.
void NoteSearchField::applyTheme() {
    // A grey box at 20 % with a grey magnifying glass; what the user types is in the text colour,
    // the placeholder in a lighter mix of it, both readable on the box in either appearance.
    const QColor grey = Theme::color(ColorAsset::gray);
    const QColor text = Theme::color(ColorAsset::textColorBlack);
    // The field's colours are in its palette: a style sheet colour would set the placeholder's too.
    setStyleSheet(QStringLiteral("#searchBox { background: rgba(%1, %2, %3, %4); border-radius: 3px; }"
                                 "#searchBox QLineEdit { border: none; background: transparent; }")
                      .arg(grey.red())
                      .arg(grey.green())
                      .arg(grey.blue())
                      .arg(qRound(fillOpacity * 255)));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, text);
    QColor placeholder = text;
    placeholder.setAlphaF(placeholderOpacity);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    m_field->setPalette(palette);
    m_icon->setPixmap(Theme::pixmap(searchImage, QSize(iconSize, iconSize), devicePixelRatioF(), grey));
}

// Defined here, where the searchers' full types are included: the header only forward-declares
// them, and a unique_ptr needs the complete type to delete its object.
NoteSearchField::~NoteSearchField() = default;

QString NoteSearchField::searchText() const {
    return m_field->text();
}

void NoteSearchField::textChanged(const QString& text) {
    if (text.isEmpty()) {
        m_searchList.clear();
        m_hits.clear();
        refreshPopover();
    }
    // With a minimum of 3 this asks for more than 2 characters, so "ab" returns and "abc"
    // searches. Empty text also ends here, after its results were dropped above.
    if (!data::TextClusters::longerThan(text, minimumQueryLength - 1))
        return; // one or two characters keep the previous results
    startSearch(text);
}

void NoteSearchField::setScope(SearchResultsPopover::Scope scope) {
    if (m_popover)
        m_popover->setScope(scope);
    if (m_scope == scope)
        return;
    m_scope = scope;
    m_field->setPlaceholderText(scope == SearchResultsPopover::Scope::Everything ? everythingPlaceholder
                                                                                 : titlesPlaceholder);
    const QString text = m_field->text();
    if (data::TextClusters::longerThan(text, minimumQueryLength - 1))
        startSearch(text);
}

// Each search gets the next ticket, so the first is 1 and beats the initial m_applied of 0. The
// callbacks may run after this widget is gone, hence the QPointer test in each; they carry the
// text because the field may hold something else by then. A failed search is passed on as a null
// pointer, which stays distinct from an empty list.
void NoteSearchField::startSearch(const QString& text) {
    QPointer<NoteSearchField> self(this);
    const quint64 ticket = ++m_started;
    if (m_scope == SearchResultsPopover::Scope::Titles) {
        m_search->search(text, [self, ticket, text](const core::Result<QList<data::NoteListItem>>& result) {
            if (self)
                self->applyResult(ticket, text, result.isSuccess() ? &result.value() : nullptr);
        });
        return;
    }
    m_contentSearch->search(
        text,
        [self, ticket, text](const core::Result<QList<data::NoteSearchHit>>& result) {
            if (self)
                self->applyHits(ticket, text, result.isSuccess() ? &result.value() : nullptr);
        },
        [self](qint64 done, qint64 total) {
            if (self)
                self->showIndexProgress(done, total);
        });
}

void NoteSearchField::showIndexProgress(qint64 done, qint64 total) {
    // Kept even without a popover: setShowSearchSheet hands the last values over when it creates
    // one.
    m_indexDone = done;
    m_indexTotal = total;
    if (m_popover)
        m_popover->setIndexProgress(done, total);
}

void NoteSearchField::applyResult(quint64 ticket, const QString& query,
                                  const QList<data::NoteListItem>* notes) {
    // apply runs this lambda before it returns, so the raw pointer is used only while the
    // callback's result exists; the list is copied into the member.
    apply(ticket, query, !notes, !notes || notes->isEmpty(), [this, notes] {
        m_showsHits = false;
        m_hits.clear();
        m_searchList = notes ? *notes : QList<data::NoteListItem>();
    });
}

void NoteSearchField::applyHits(quint64 ticket, const QString& query,
                                const QList<data::NoteSearchHit>* hits) {
    apply(ticket, query, !hits, !hits || hits->isEmpty(), [this, hits] {
        m_showsHits = true;
        m_searchList.clear();
        m_hits = hits ? *hits : QList<data::NoteSearchHit>();
    });
}

// If ticket 5 is applied before 4 arrives, 4 <= 5 returns without touching the lists, the popover
// or the signal. A failed search counts as applied too: the lists are emptied and an existing
// popover is refreshed, but a closed one is not opened.
void NoteSearchField::apply(quint64 ticket, const QString& query, bool failed, bool empty,
                            const std::function<void()>& take) {
    // Results come in the order the searches were started; never let an earlier one replace a
    // later one, whatever the searcher does.
    if (ticket <= m_applied)
        return;
    m_applied = ticket;
    m_appliedQuery = query;
    setSearchFocused(!m_searchFocused);
    m_emptySearchResultMsg = empty;
    // Sets m_showsHits and the lists, which refreshPopover reads next.
    take();
    refreshPopover();
    if (!failed)
        setShowSearchSheet(true);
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
    // The "where" lines are worked out only for the rows drawn: a search may find many notes.
    QPointer<NoteSearchField> self(this);
    // One map per refresh, shared by all copies of the placeOf function and filled when a row
    // first asks. The folder list is therefore walked at most once per refresh rather than once
    // per row, and a folder renamed after that keeps its old name here until the next refresh.
    auto names = std::make_shared<std::optional<QHash<QString, QString>>>();
    SearchHitDelegate::PlaceOf placeOf = [self, names](int row) {
        if (!self)
            return QString();
        if (!*names) {
            QHash<QString, QString> byId;
            for (const data::FolderModel& folder : self->m_state.library().folderList())
                byId.insert(folder.id, folder.name);
            // Inserted last, so this name wins over a stored folder with the same id.
            byId.insert(data::quickNotesFolderId, data::quickNotesFolderName);
            *names = std::move(byId);
        }
        return self->placeOf(row, **names);
    };
    QStringList titles;
    if (m_showsHits) {
        QList<SearchSnippet> snippets;
        for (const data::NoteSearchHit& hit : std::as_const(m_hits)) {
            titles.append(hit.title);
            snippets.append(SearchSnippet{hit.snippet, hit.matchStart, hit.matchLength});
        }
        m_popover->setContents(titles, placeOf, snippets, m_emptySearchResultMsg);
        return;
    }
    titles.reserve(m_searchList.size());
    for (const data::NoteListItem& note : std::as_const(m_searchList))
        titles.append(note.title);
    m_popover->setContents(titles, placeOf, {}, m_emptySearchResultMsg);
}

// The row is checked against the list in use; row 2 of two matches, for example, gives an empty
// text.
QString NoteSearchField::placeOf(int row, const QHash<QString, QString>& names) const {
    QString folderId;
    QString createdDate;
    if (m_showsHits && row >= 0 && row < m_hits.size()) {
        folderId = m_hits.at(row).folderId;
        createdDate = m_hits.at(row).createdDate;
    } else if (!m_showsHits && row >= 0 && row < m_searchList.size()) {
        folderId = m_searchList.at(row).folderId;
        createdDate = m_searchList.at(row).createdDate;
    } else {
        return QString();
    }
    // A note whose folder is not stored shows under Quick Notes, as in the lists.
    return names.value(m_state.library().shownFolderOf(folderId), data::quickNotesFolderName) +
           QStringLiteral(" \u00B7 ") + data::ImoportantFunctions::formatDate(createdDate);
}

void NoteSearchField::setShowSearchSheet(bool show) {
    // A repeated show only brings back a popover that was hidden while the flag stayed set; a
    // repeated close does nothing.
    if (m_showSearchSheet == show) {
        if (show && m_popover && !m_popover->isVisible())
            m_popover->showBelow(this);
        return;
    }
    m_showSearchSheet = show;
    if (!show) {
        if (m_popover)
            m_popover->closeQuietly();
        return;
    }
    // Created on the first opening and kept for later ones. Scope, index progress and matches may
    // have been set while there was no popover, so they are handed over here before it is shown.
    if (!m_popover) {
        m_popover = new SearchResultsPopover(this);
        m_popover->setKeyTarget(m_field);
        // Keeps the flag in step when the popover is dismissed, since eventFilter uses it to
        // decide whether keys go to the popover.
        connect(m_popover, &SearchResultsPopover::dismissed, this, [this] { setShowSearchSheet(false); });
        connect(m_popover, &SearchResultsPopover::chosen, this, &NoteSearchField::choose);
        connect(m_popover, &SearchResultsPopover::scopeChosen, this, &NoteSearchField::setScope);
        m_popover->setScope(m_scope);
        m_popover->setIndexProgress(m_indexDone, m_indexTotal);
        refreshPopover();
    }
    m_popover->showBelow(this);
    // Typing goes on in the field while the popover is open.
    setSearchFocused(true);
    m_field->setFocus();
}

void NoteSearchField::choose(int row) {
    std::optional<data::Note> note;
    if (m_showsHits) {
        if (row < 0 || row >= m_hits.size())
            return;
        // A hit carries no content: the note is read from the store as it opens.
        const data::NoteSearchHit& hit = m_hits.at(row);
        note =
            NoteOpener::note(data::NoteListItem{hit.id, hit.title, hit.createdDate, hit.folderId, QString()});
    } else {
        if (row < 0 || row >= m_searchList.size())
            return;
        note = NoteOpener::note(m_searchList.at(row));
    }
    // Without a note to open, the popover, the selection and the typed text stay as they are.
    if (!note)
        return;
    setShowSearchSheet(false);
    // The note's folder is selected (the one it shows in: Quick Notes when its own is not stored),
    // so the sidebar and the notes list show where the note is.
    const QString& shown = m_state.library().shownFolderOf(note->folderId);
    data::FolderModel folder = data::FolderModel::quickNotes(core::Settings::shared().userID());
    for (const data::FolderModel& candidate : m_state.library().folderList()) {
        if (candidate.id == shown) {
            folder = candidate;
            break;
        }
    }
    m_state.setFolderSelected(folder.id);
    m_state.setSelectedFolder(folder);
    m_state.setSelectedNotes(*note);
    m_state.setCurrentSelectedNote(note->id);
    // Calls textChanged at once, so it has to come after the chosen row has been read from its
    // list.
    m_field->clear(); // empties the results too
}

bool NoteSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field) {
        if (event->type() == QEvent::MouseButtonPress)
            setSearchFocused(true);
        if (event->type() == QEvent::KeyPress && m_popover && m_showSearchSheet) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // A key the popover takes stops here; other keys go on to the field, so typing
            // continues while the matches are open.
            if (m_popover->handleKey(key))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tivra::ui::home

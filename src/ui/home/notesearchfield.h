#pragma once

#include "data/notelistitem.h"
#include "data/notesearchhit.h"
#include "ui/home/searchresultspopover.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace tivra::app {
class StateValue;
}
namespace tivra::data {
class NoteContentSearch;
class NoteTitleSearch;
} // namespace tivra::data

namespace tivra::ui::home {

/// The toolbar's note search: a field ("Search titles") that searches note titles of every folder
/// while the user types (from the third character on), and a popover under it with the matches,
/// each with its folder and date, or "No record found.". Searches run off the main thread; their
/// results are applied in the order the searches were started, so an earlier search never replaces
/// a later one. Choosing a match (click, or Down/Up then Return) selects its folder (the sidebar
/// and the notes list bring its rows into view), opens the note in the editor and empties the
/// field. The popover's scope switch turns to searching titles and contents ("Everything", the
/// field then says "Search everything"): the matches then come title matches first, then newest,
/// each with a snippet of its text.
class NoteSearchField final : public QWidget {
    Q_OBJECT
public:
    /// Shortest text that starts a search, in user-perceived characters.
    static constexpr int minimumQueryLength = 3;
    /// How long no note may change before the content index catches up on its own.
    static constexpr int indexIdleMilliseconds = 5000;
    /// The field's placeholder while searching titles, and while searching everything.
    static inline const QString titlesPlaceholder = QStringLiteral("Search titles");
    static inline const QString everythingPlaceholder = QStringLiteral("Search everything");

    /// A search field over `state` (which must outlive it) and the store file at `storePath`.
    NoteSearchField(app::StateValue& state, const QString& storePath, QWidget* parent = nullptr);
    /// A search field over the shared state and the local store.
    explicit NoteSearchField(QWidget* parent = nullptr);
    ~NoteSearchField() override;

    /// The text field.
    QLineEdit* lineEdit() const { return m_field; }
    /// The results popover (null until first shown).
    SearchResultsPopover* popover() const { return m_popover; }

    /// The field's text.
    QString searchText() const;
    /// The matches of the last applied title search.
    const QList<data::NoteListItem>& searchList() const { return m_searchList; }
    /// The matches of the last applied search of titles and contents.
    const QList<data::NoteSearchHit>& hits() const { return m_hits; }
    /// What the next search looks at.
    SearchResultsPopover::Scope scope() const { return m_scope; }
    /// Switches what searches look at and searches the field's text again.
    void setScope(SearchResultsPopover::Scope scope);
    /// The results popover is open.
    bool showSearchSheet() const { return m_showSearchSheet; }
    /// The popover shows "No record found." instead of the list.
    bool emptySearchResultMsg() const { return m_emptySearchResultMsg; }
    /// The field may take keyboard focus by tabbing.
    bool searchFocused() const { return m_searchFocused; }
    /// The text of the search whose result is applied (empty before the first).
    const QString& appliedQuery() const { return m_appliedQuery; }
    /// How many searches have been started.
    quint64 searchesStarted() const { return m_started; }

    /// Opens or closes the results popover.
    void setShowSearchSheet(bool show);
    /// Opens the match at `row` of `searchList` in the editor and empties the field.
    void choose(int row);

    /// The field's full width; the toolbar narrows it down to its minimum when short of room.
    QSize sizeHint() const override;

signals:
    /// A search's result has been applied.
    void resultsApplied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged(const QString& text);
    void startSearch(const QString& text);
    void applyResult(quint64 ticket, const QString& query, const QList<data::NoteListItem>* notes);
    void applyHits(quint64 ticket, const QString& query, const QList<data::NoteSearchHit>* hits);
    /// Applies a completed search unless a later one was applied; `take` keeps its matches.
    void apply(quint64 ticket, const QString& query, bool failed, bool empty,
               const std::function<void()>& take);
    void showIndexProgress(qint64 done, qint64 total);
    void setSearchFocused(bool focused);
    void refreshPopover();
    /// Where the result at `row` is, as its row shows it: "Work · 14-12-2026 17:15:42" (Quick
    /// Notes for a note whose folder is not stored). `names` holds the folders' names by id.
    QString placeOf(int row, const QHash<QString, QString>& names) const;
    void applyTheme();

    app::StateValue& m_state;
    const QString m_storePath;
    std::unique_ptr<data::NoteTitleSearch> m_search;
    std::unique_ptr<data::NoteContentSearch> m_contentSearch;
    SearchResultsPopover::Scope m_scope = SearchResultsPopover::Scope::Titles;
    QLabel* m_icon;
    QLineEdit* m_field;
    SearchResultsPopover* m_popover = nullptr;
    QList<data::NoteListItem> m_searchList;
    QList<data::NoteSearchHit> m_hits;
    bool m_showsHits = false; // the applied search looked at contents
    qint64 m_indexDone = 0;
    qint64 m_indexTotal = 0;
    bool m_showSearchSheet = false;
    bool m_emptySearchResultMsg = false;
    bool m_searchFocused = false;
    quint64 m_started = 0;
    quint64 m_applied = 0; // ticket of the last applied search
    QString m_appliedQuery;
};

} // namespace tivra::ui::home

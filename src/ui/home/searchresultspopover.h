#pragma once

#include "ui/common/popover.h"
#include "ui/home/searchhitdelegate.h"

#include <QStringList>

class QAbstractButton;
class QLabel;
class QListView;
class QStringListModel;

namespace tivra::ui::home {

/// The popover under the search field: the heading "Suggested Searches", the scope switch
/// ("Titles" or "Everything"), a divider, and either "No record found." or one row per matching
/// note: its title, where it is (its folder and date), and for "Everything" a snippet of its text
/// with the match highlighted. Up and Down move
/// the chosen row, Return (or a click) chooses it, Escape closes the popover; every other key goes on to
/// `keyTarget`, so typing continues in the field while the popover is open.
class SearchResultsPopover final : public Popover {
    Q_OBJECT
public:
    /// The popover's size.
    static constexpr QSize size{400, 300};
    static inline const QString headingText = QStringLiteral("Suggested Searches");
    static inline const QString noRecordText = QStringLiteral("No record found.");
    static inline const QString titlesText = QStringLiteral("Titles");
    static inline const QString everythingText = QStringLiteral("Everything");

    /// What a search looks at: titles only, or titles and contents.
    enum class Scope { Titles, Everything };

    /// The popover, empty, belonging to `owner`'s window.
    explicit SearchResultsPopover(QWidget* owner);

    /// Shows `titles` as rows, each with its "where" line from `placeOf` (asked as rows are drawn)
    /// and, when `snippets` is not empty, its snippet (one per title); or the "No record found."
    /// text when `noRecord` is true.
    void setContents(const QStringList& titles, SearchHitDelegate::PlaceOf placeOf,
                     const QList<SearchSnippet>& snippets, bool noRecord);
    /// Shows `scope` as chosen.
    void setScope(Scope scope);
    Scope scope() const;
    /// Shows how far the first indexing of the notes got; hidden when `total` is reached.
    void setIndexProgress(qint64 done, qint64 total);
    /// The text saying how far indexing got ("" when hidden).
    QString indexProgressText() const;
    /// The scope switch's button for `scope`.
    QAbstractButton* scopeButton(Scope scope) const;
    /// Sets the widget that receives the keys the popover does not use itself.
    void setKeyTarget(QWidget* target) { m_keyTarget = target; }
    /// Handles Up, Down, Return/Enter and Escape; false for any other key.
    bool handleKey(int key);

    /// The chosen row (-1 for none).
    int currentRow() const;
    /// The "No record found." text is shown.
    bool showsNoRecord() const;
    /// The titles shown.
    QStringList titles() const;
    /// The "where" line under the title of `row` ("Folder · date").
    QString placeOf(int row) const;
    /// The list of rows.
    QListView* listView() const { return m_list; }

signals:
    /// The row `row` was chosen.
    void chosen(int row);
    /// The user switched the scope.
    void scopeChosen(Scope scope);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTheme();

    QLabel* m_heading;
    QLabel* m_noRecord;
    QLabel* m_progress;
    QAbstractButton* m_titles;
    QAbstractButton* m_everything;
    QListView* m_list;
    SearchHitDelegate* m_delegate;
    QStringListModel* m_model;
    QWidget* m_keyTarget = nullptr;
};

} // namespace tivra::ui::home

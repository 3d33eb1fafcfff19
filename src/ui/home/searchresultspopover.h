#pragma once

#include "ui/home/anchoredpopover.h"

#include <QStringList>

class QLabel;
class QListView;
class QStringListModel;

namespace tivra::ui::home {

/// The popover under the search field: the heading "Suggested Searches", a divider, and either
/// "No record found." or one row per matching note's title. Up and Down move the chosen row,
/// Return (or a click) chooses it, Escape closes the popover; every other key goes on to
/// `keyTarget`, so typing continues in the field while the popover is open.
class SearchResultsPopover final : public AnchoredPopover {
    Q_OBJECT
public:
    /// The popover's size.
    static constexpr QSize size{400, 300};
    static inline const QString headingText = QStringLiteral("Suggested Searches");
    static inline const QString noRecordText = QStringLiteral("No record found.");

    explicit SearchResultsPopover(QWidget* parent = nullptr);

    /// Shows `titles` as rows, or the "No record found." text when `noRecord` is true.
    void setContents(const QStringList& titles, bool noRecord);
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
    /// The list of rows.
    QListView* listView() const { return m_list; }

signals:
    /// The row `row` was chosen.
    void chosen(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_noRecord;
    QListView* m_list;
    QStringListModel* m_model;
    QWidget* m_keyTarget = nullptr;
};

} // namespace tivra::ui::home

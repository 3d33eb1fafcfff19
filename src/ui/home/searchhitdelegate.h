#pragma once

#include <QList>
#include <QVector>

#include <QStyledItemDelegate>
#include <functional>
#include <optional>

namespace tivra::ui::home {

/// A piece of a note's text shown under its title in the search results, with its match.
struct SearchSnippet {
    QString text;
    qsizetype matchStart = 0;
    qsizetype matchLength = 0;
};

/// Draws a search result row as its title, a line saying where the note is (its folder and its
/// date), and, when the row has one, a snippet of the note's text (up to two lines) whose match is
/// highlighted.
class SearchHitDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SearchHitDelegate(QObject* parent = nullptr);

    /// Gives the "where" line of a row; asked only for rows that are drawn, once each.
    using PlaceOf = std::function<QString(int row)>;
    /// Sets where the "where" lines of `rows` rows come from (none: no line).
    void setPlaceOf(PlaceOf placeOf, int rows);
    /// The "where" line of `row` (worked out now if it was not drawn yet).
    QString placeOf(int row) const;
    /// The snippets of the rows, by row; none for a list of titles only.
    void setSnippets(const QList<SearchSnippet>& snippets) { m_snippets = snippets; }
    const QList<SearchSnippet>& snippets() const { return m_snippets; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PlaceOf m_placeOf;
    mutable QVector<std::optional<QString>> m_places; // by row, once worked out
    QList<SearchSnippet> m_snippets;
};

} // namespace tivra::ui::home

#pragma once

#include <QList>
#include <QStringList>
#include <QStyledItemDelegate>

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

    /// The "where" lines of the rows, by row.
    void setPlaces(const QStringList& places) { m_places = places; }
    const QStringList& places() const { return m_places; }
    /// The snippets of the rows, by row; none for a list of titles only.
    void setSnippets(const QList<SearchSnippet>& snippets) { m_snippets = snippets; }
    const QList<SearchSnippet>& snippets() const { return m_snippets; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QStringList m_places;
    QList<SearchSnippet> m_snippets;
};

} // namespace tivra::ui::home

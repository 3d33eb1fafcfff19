#pragma once

#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

namespace tivra::ui::home {

/// Paints one row of the notes list: the title, and under it the date and the preview, all blue
/// for the note open in the editor. Paints straight from the model's roles; no widget per row.
/// The texts take the column's whole width; the date is always shown whole, and the preview
/// follows it on the same line where the column has room for it, else on a line of its own.
class NoteRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    /// The smallest row height.
    static constexpr int minimumRowHeight = 60;

    /// Where the texts of one row go and how much of each is shown.
    struct RowLayout {
        QRect titleRect;
        QRect dateRect;
        QRect previewRect;
        QString title;
        QString date;
        QString preview;
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    /// The layout of a row drawn into `rect`.
    static RowLayout layoutRow(const QRect& rect, const QString& title, const QString& date,
                               const QString& preview);
    /// True when the preview goes on a line of its own in a row `width` wide.
    static bool previewOnOwnLine(int width);
    /// The narrowest row that shows any date whole.
    static int minimumWidth();
    /// The height of every row `width` wide.
    static int rowHeight(int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tivra::ui::home

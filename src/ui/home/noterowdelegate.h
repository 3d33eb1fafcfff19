#pragma once

#include <QStyledItemDelegate>

namespace tivra::ui::home {

/// Paints one row of the notes list: the title, and under it the date and the preview, all blue
/// for the note open in the editor. Paints straight from the model's roles; no widget per row.
class NoteRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    /// The smallest row height.
    static constexpr int minimumRowHeight = 60;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tivra::ui::home

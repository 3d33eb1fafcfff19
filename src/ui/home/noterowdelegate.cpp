#include "ui/home/noterowdelegate.h"

#include "ui/home/notelistmodel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace tivra::ui::home {

namespace {
// The row's look, in one place.
namespace style {
constexpr int labelWidth = 220;
constexpr int lineSpacing = 5;
constexpr int verticalPadding = 5;
constexpr int horizontalPadding = 10;
constexpr int previewLeading = 5;

QFont font(int pixelSize, QFont::Weight weight) {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
QFont titleFont() { return font(16, QFont::Medium); }
QFont dateFont() { return font(12, QFont::Medium); }
QFont previewFont() { return font(12, QFont::Normal); }
QColor selectedColor() { return QColor(0x00, 0x7A, 0xFF); }
QColor textColor(const QPalette& palette) { return palette.color(QPalette::WindowText); }
} // namespace style
} // namespace

void NoteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const bool current = index.data(NoteListModel::IsCurrentRole).toBool();
    painter->setPen(current ? style::selectedColor() : style::textColor(option.palette));

    const QRect area = option.rect.adjusted(style::horizontalPadding, style::verticalPadding, 0,
                                            -style::verticalPadding);
    const int width = std::min(style::labelWidth, area.width());

    const QFont titleFont = style::titleFont();
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    const QRect titleRect(area.left(), area.top(), width, titleMetrics.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(NoteListModel::TitleRole).toString(), Qt::ElideRight, width));

    const QFont dateFont = style::dateFont();
    const QFontMetrics dateMetrics(dateFont);
    const QString date = index.data(NoteListModel::DateRole).toString();
    const int lineTop = titleRect.bottom() + 1 + style::lineSpacing;
    const int dateWidth = std::min(dateMetrics.horizontalAdvance(date), width);
    painter->setFont(dateFont);
    painter->drawText(QRect(area.left(), lineTop, dateWidth, dateMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      dateMetrics.elidedText(date, Qt::ElideRight, dateWidth));

    const QFont previewFont = style::previewFont();
    const QFontMetrics previewMetrics(previewFont);
    const int previewLeft = area.left() + dateWidth + style::previewLeading;
    const int previewWidth = area.left() + width - previewLeft;
    if (previewWidth > 0) {
        painter->setFont(previewFont);
        painter->drawText(QRect(previewLeft, lineTop, previewWidth, dateMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          previewMetrics.elidedText(index.data(NoteListModel::PreviewRole).toString(), Qt::ElideRight,
                                                    previewWidth));
    }
    painter->restore();
}

QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    const int content = QFontMetrics(style::titleFont()).height() + style::lineSpacing +
                        std::max(QFontMetrics(style::dateFont()).height(), QFontMetrics(style::previewFont()).height());
    return QSize(style::labelWidth + 2 * style::horizontalPadding,
                 std::max(minimumRowHeight, content + 2 * style::verticalPadding));
}

} // namespace tivra::ui::home

#include "ui/home/noterowdelegate.h"

#include "app/theme.h"
#include "ui/home/notelistmodel.h"

#include <QFontMetrics>
#include <QPainter>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

namespace {
// The row's look, in one place.
namespace style {
constexpr int labelWidth = 220;
constexpr int lineSpacing = 5;
constexpr int verticalPadding = 5;
constexpr int horizontalPadding = 10;
constexpr int previewLeading = 5;

QFont titleFont() {
    return Theme::font(FontFace::Medium, 16);
}
QFont dateFont() {
    return Theme::font(FontFace::Medium, 12);
}
QFont previewFont() {
    return Theme::font(FontFace::Regular, 12);
}
} // namespace style
} // namespace

void NoteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    painter->save();
    const bool current = index.data(NoteListModel::IsCurrentRole).toBool();
    painter->setPen(Theme::color(current ? ColorAsset::systemBlue : ColorAsset::textColorBlack));

    const QRect area =
        option.rect.adjusted(style::horizontalPadding, style::verticalPadding, 0, -style::verticalPadding);
    const int width = std::min(style::labelWidth, area.width());

    const QFont titleFont = style::titleFont();
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    const QRect titleRect(area.left(), area.top(), width, titleMetrics.height());
    painter->drawText(
        titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(NoteListModel::TitleRole).toString(), Qt::ElideRight, width));

    const QFont dateFont = style::dateFont();
    const QFontMetrics dateMetrics(dateFont);
    const QString date = index.data(NoteListModel::DateRole).toString();
    const int lineTop = titleRect.bottom() + 1 + style::lineSpacing;
    const int dateWidth = std::min(dateMetrics.horizontalAdvance(date), width);
    painter->setFont(dateFont);
    painter->drawText(QRect(area.left(), lineTop, dateWidth, dateMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      dateMetrics.elidedText(date, Qt::ElideRight, dateWidth));

    const QFont previewFont = style::previewFont();
    const QFontMetrics previewMetrics(previewFont);
    const int previewLeft = area.left() + dateWidth + style::previewLeading;
    const int previewWidth = area.left() + width - previewLeft;
    if (previewWidth > 0) {
        painter->setFont(previewFont);
        painter->drawText(QRect(previewLeft, lineTop, previewWidth, dateMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          previewMetrics.elidedText(index.data(NoteListModel::PreviewRole).toString(),
                                                    Qt::ElideRight, previewWidth));
    }
    if (index.data(NoteListModel::NotSyncedRole).toBool()) {
        // A small orange dot at the end of the title line: this note is kept here only.
        constexpr int dot = 7;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xFF, 0x95, 0x00));
        painter->drawEllipse(QRect(option.rect.right() - dot - 8, titleRect.center().y() - dot / 2, dot, dot));
    }
    painter->restore();
}

QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    const int content =
        QFontMetrics(style::titleFont()).height() + style::lineSpacing +
        std::max(QFontMetrics(style::dateFont()).height(), QFontMetrics(style::previewFont()).height());
    return QSize(style::labelWidth + 2 * style::horizontalPadding,
                 std::max(minimumRowHeight, content + 2 * style::verticalPadding));
}

} // namespace tivra::ui::home

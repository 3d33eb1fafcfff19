/*
 * Measures and paints a note row: the title on top, then the date and the preview, side by side or
 * on two lines. That choice depends on the row width alone and is made in previewOnOwnLine, which
 * both rowHeight and layoutRow ask, so the height from sizeHint fits what paint draws as long as
 * both get the same width. Font measurements are kept in function-local statics filled on first
 * use, so a GUI application must exist by then.
 */
#include "ui/home/noterowdelegate.h"

#include "app/theme.h"
#include "ui/home/notelistmodel.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

namespace {
// The row's look, in one place.
namespace style {
constexpr int lineSpacing = 5;
constexpr int verticalPadding = 5;
constexpr int horizontalPadding = 10;
constexpr int previewLeading = 5;
constexpr int typicalPreviewCharacters = 10; // a preview is at most ten characters and "..."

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

// The widest date the list shows: "dd-MM-yyyy HH:mm:ss" in the widest digit of the font. The
// list's fonts never change while the program runs, so this and the sizes below are measured once.
int widestDateWidth() {
    static const int width = [] {
        const QFontMetrics metrics(style::dateFont());
        QChar widest = QLatin1Char('0');
        // Digits can differ in width in a proportional font. All fourteen zeros of the pattern are
        // replaced by the widest digit, so no date in this form measures wider by its digits.
        for (char digit = '0'; digit <= '9'; ++digit) {
            if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
                widest = QLatin1Char(digit);
        }
        QString date = QStringLiteral("00-00-0000 00:00:00");
        date.replace(QLatin1Char('0'), widest);
        return metrics.horizontalAdvance(date);
    }();
    return width;
}

int typicalPreviewWidth() {
    static const int width = [] {
        const QFontMetrics metrics(style::previewFont());
        // An estimate from the average character, used only to choose the layout. A preview that
        // turns out wider is elided in layoutRow.
        return style::typicalPreviewCharacters * metrics.averageCharWidth() +
               metrics.horizontalAdvance(QStringLiteral("..."));
    }();
    return width;
}

int lineHeight() {
    // Date and preview can share a line, so the taller of their two fonts sets its height.
    static const int height =
        std::max(QFontMetrics(style::dateFont()).height(), QFontMetrics(style::previewFont()).height());
    return height;
}

int titleHeight() {
    static const int height = QFontMetrics(style::titleFont()).height();
    return height;
}
} // namespace

int NoteRowDelegate::minimumWidth() {
    return 2 * style::horizontalPadding + widestDateWidth();
}

// Uses the widest date and a typical preview instead of the row's own texts, so rows of equal
// width get the same layout. If the date takes 130 and the preview 75, they need 210 with the gap:
// a row 230 wide leaves exactly 210 and keeps one line, while 229 moves the preview down.
bool NoteRowDelegate::previewOnOwnLine(int width) {
    const int label = width - 2 * style::horizontalPadding;
    return widestDateWidth() + style::previewLeading + typicalPreviewWidth() > label;
}

// With a title of 20 and lines of 16, the content is 20 + 5 + 16 = 41, or 51 with padding. A
// preview on its own line adds 21 and makes it 72. The result never falls below minimumRowHeight.
int NoteRowDelegate::rowHeight(int width) {
    int content = titleHeight() + style::lineSpacing + lineHeight();
    if (previewOnOwnLine(width))
        content += style::lineSpacing + lineHeight();
    return std::max(minimumRowHeight, content + 2 * style::verticalPadding);
}

NoteRowDelegate::RowLayout NoteRowDelegate::layoutRow(const QRect& rect, const QString& title,
                                                      const QString& date, const QString& preview) {
    RowLayout row;
    const QRect area = rect.adjusted(style::horizontalPadding, style::verticalPadding,
                                     -style::horizontalPadding, -style::verticalPadding);
    // A rectangle narrower than its padding would give a negative width.
    const int width = std::max(area.width(), 0);

    const QFontMetrics titleMetrics(style::titleFont());
    row.titleRect = QRect(area.left(), area.top(), width, titleMetrics.height());
    row.title = titleMetrics.elidedText(title, Qt::ElideRight, width);

    // The date is never cut: the column is never narrower than the widest date.
    const QFontMetrics dateMetrics(style::dateFont());
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1: a title at 5
    // with height 20 has its bottom at 24, and the next line starts at 30. The same holds for
    // right() below.
    const int lineTop = row.titleRect.bottom() + 1 + style::lineSpacing;
    row.date = date;
    row.dateRect = QRect(area.left(), lineTop, dateMetrics.horizontalAdvance(date), lineHeight());

    const QFontMetrics previewMetrics(style::previewFont());
    // Takes the full width, since previewOnOwnLine subtracts the horizontal padding itself.
    if (previewOnOwnLine(rect.width())) {
        row.previewRect =
            QRect(area.left(), row.dateRect.bottom() + 1 + style::lineSpacing, width, lineHeight());
    } else {
        const int left = row.dateRect.right() + 1 + style::previewLeading;
        // The preview gets what the date leaves, down to zero, and is then elided to that width.
        row.previewRect = QRect(left, lineTop, std::max(area.right() + 1 - left, 0), lineHeight());
    }
    row.preview = previewMetrics.elidedText(preview, Qt::ElideRight, row.previewRect.width());
    return row;
}

void NoteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const RowLayout row = layoutRow(option.rect, index.data(NoteListModel::TitleRole).toString(),
                                    index.data(NoteListModel::DateRole).toString(),
                                    index.data(NoteListModel::PreviewRole).toString());
    // The view uses the same painter for other rows, so the pen, brush, fonts and render hint set
    // below must be undone at the end.
    painter->save();
    const bool current = index.data(NoteListModel::IsCurrentRole).toBool();
    painter->setPen(Theme::color(current ? ColorAsset::systemBlue : ColorAsset::textColorBlack));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->setFont(style::titleFont());
    painter->drawText(row.titleRect, flags, row.title);
    painter->setFont(style::dateFont());
    painter->drawText(row.dateRect, flags, row.date);
    painter->setFont(style::previewFont());
    painter->drawText(row.previewRect, flags, row.preview);
    if (index.data(NoteListModel::NotSyncedRole).toBool()) {
        // A small orange dot at the end of the title line: this note is kept here only.
        constexpr int dot = 7;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xFF, 0x95, 0x00));
        // Half of 7 is 3 in whole numbers, so a title centred at 15 gets a dot from 12 to 18. The
        // 8 keeps it off the right edge.
        painter->drawEllipse(
            QRect(option.rect.right() - dot - 8, row.titleRect.center().y() - dot / 2, dot, dot));
    }
    painter->restore();
}

QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Every row is as wide as the list shows; its height depends on whether the preview fits
    // beside the date.
    int width = option.rect.width();
    // The viewport leaves out the scroll bar. The option's own width serves when the widget is not
    // an item view.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        width = view->viewport()->width();
    // Raised before the height is worked out, so that width and height belong together.
    width = std::max(width, minimumWidth());
    return QSize(width, rowHeight(width));
}

} // namespace tivra::ui::home

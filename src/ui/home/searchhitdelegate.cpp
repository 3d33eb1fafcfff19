/*
 * Draws one search match per row: the title, a smaller line saying where the note is and, for
 * content searches, up to two lines of snippet with the match highlighted. setPlaceOf supplies a
 * function for the middle line, which paint calls through placeOf the first time a row is drawn.
 * sizeHint and paint add up the same heights and gaps, so a change to one needs the same change in
 * the other.
 */
#include "ui/home/searchhitdelegate.h"

#include "app/theme.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

namespace {
constexpr int padding = 5;
constexpr int placeSize = 12;
constexpr int snippetSize = 13;
constexpr int snippetLines = 2;
} // namespace

SearchHitDelegate::SearchHitDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Starts an empty cache with one slot per row, so new results must come through here or rows would
// keep the old texts. Without a function there are no slots, and placeOf returns before it could
// call it.
void SearchHitDelegate::setPlaceOf(PlaceOf placeOf, int rows) {
    m_placeOf = std::move(placeOf);
    m_places = QVector<std::optional<QString>>(m_placeOf ? rows : 0);
}

QString SearchHitDelegate::placeOf(int row) const {
    if (row < 0 || row >= m_places.size())
        return QString();
    std::optional<QString>& place = m_places[row];
    // An empty optional means not asked yet; an empty text is a stored answer and is not asked for
    // again.
    if (!place)
        place = m_placeOf(row);
    return *place;
}

QSize SearchHitDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const QFontMetrics title(option.font);
    const QFontMetrics place(Theme::font(FontFace::Regular, placeSize));
    // The gaps come to 5 + 2 * 5 = 15 pixels, or 20 with snippets. Room for two snippet lines is
    // kept even when a snippet is shorter, so the height does not depend on the row's text.
    int height = title.height() + padding + place.height() + 2 * padding;
    if (!m_snippets.isEmpty())
        height +=
            padding + snippetLines * QFontMetrics(Theme::font(FontFace::Regular, snippetSize)).lineSpacing();
    return QSize(base.width(), height);
}

void SearchHitDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The row's background (selection included) as the list draws it, then the texts.
    const QString title = item.text;
    // Otherwise the style would draw the title as well, under the one painted below.
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QColor textColor =
        selected ? Theme::color(ColorAsset::selectedText) : option.palette.color(QPalette::Text);
    const QColor snippetColor = selected ? textColor : Theme::color(ColorAsset::gray);
    const QRect area = option.rect.adjusted(padding, padding, -padding, -padding);

    painter->save();
    const QFontMetrics titleMetrics(option.font);
    painter->setFont(option.font);
    painter->setPen(textColor);
    painter->drawText(QRect(area.left(), area.top(), area.width(), titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(title, Qt::ElideRight, area.width()));

    // Where the note is: its folder and its date, in the text colour (smaller than the title).
    const QFont placeFont = Theme::font(FontFace::Regular, placeSize);
    const QFontMetrics placeMetrics(placeFont);
    const int placeTop = area.top() + titleMetrics.height() + padding;
    painter->setFont(placeFont);
    painter->drawText(QRect(area.left(), placeTop, area.width(), placeMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      placeMetrics.elidedText(placeOf(index.row()), Qt::ElideMiddle, area.width()));

    // Covers title searches, which have no snippets; the painter must be restored on this way out
    // too.
    if (index.row() >= m_snippets.size()) {
        painter->restore();
        return;
    }
    const SearchSnippet& snippet = m_snippets.at(index.row());
    QFont snippetFont = Theme::font(FontFace::Regular, snippetSize);
    QTextLayout layout(snippet.text, snippetFont);
    QList<QTextLayout::FormatRange> formats;
    if (snippet.matchLength > 0) {
        QTextCharFormat match;
        match.setFontWeight(QFont::Bold);
        match.setBackground(QColor(255, 214, 10, selected ? 120 : 170));
        match.setForeground(selected ? textColor : option.palette.color(QPalette::Text));
        formats.append({int(snippet.matchStart), int(snippet.matchLength), match});
    }
    layout.setFormats(formats);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    const QFontMetrics snippetMetrics(snippetFont);
    layout.beginLayout();
    qreal y = 0;
    // Stops early when the text is used up; text beyond the second line gets no line and is not
    // drawn.
    for (int n = 0; n < snippetLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, y));
        y += snippetMetrics.lineSpacing();
    }
    layout.endLayout();
    painter->setPen(snippetColor);
    // Keeps glyphs that reach past the text area out of the neighbouring rows; restore lifts the
    // clip again.
    painter->setClipRect(area);
    layout.draw(painter, QPointF(area.left(), placeTop + placeMetrics.height() + padding));
    painter->restore();
}

} // namespace tivra::ui::home

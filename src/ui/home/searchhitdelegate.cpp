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
constexpr int snippetSize = 13;
constexpr int snippetLines = 2;
} // namespace

SearchHitDelegate::SearchHitDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize SearchHitDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    if (m_snippets.isEmpty())
        return base;
    const QFontMetrics title(option.font);
    const QFontMetrics snippet(Theme::font(FontFace::Regular, snippetSize));
    return QSize(base.width(), title.height() + snippetLines * snippet.lineSpacing() + 3 * padding);
}

void SearchHitDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (m_snippets.isEmpty() || index.row() >= m_snippets.size()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The row's background (selection included) as the list draws it, then the two texts.
    const QString title = item.text;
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
    painter->setClipRect(area);
    layout.draw(painter, QPointF(area.left(), area.top() + titleMetrics.height() + padding));
    painter->restore();
}

} // namespace tivra::ui::home

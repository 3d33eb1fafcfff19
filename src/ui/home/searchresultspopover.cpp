#include "ui/home/searchresultspopover.h"

#include "app/theme.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

namespace {
constexpr int topSpace = 10;
constexpr int textSize = 17;
constexpr int rowSize = 16;
const char* rowStyleSheet =
    "QListView { border: none; background: transparent; } QListView::item { padding: 5px; }";
} // namespace

SearchResultsPopover::SearchResultsPopover(QWidget* owner)
    : Popover(Kind::Interactive, owner), m_heading(new QLabel(headingText, this)),
      m_noRecord(new QLabel(noRecordText, this)), m_list(new QListView(this)),
      m_model(new QStringListModel(this)) {
    setObjectName(QStringLiteral("searchResultsPopover"));
    setFixedSize(size);
    m_heading->setObjectName(QStringLiteral("searchHeading"));
    m_heading->setFont(Theme::font(FontFace::Medium, textSize));
    m_noRecord->setObjectName(QStringLiteral("noRecordLabel"));
    m_noRecord->setFont(Theme::font(FontFace::Regular, textSize));
    QFrame* divider = makeDivider();

    m_list->setObjectName(QStringLiteral("searchResultsList"));
    m_list->setModel(m_model);
    m_list->setFont(Theme::font(FontFace::Medium, rowSize));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    m_list->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(topSpace);
    layout->addWidget(m_heading, 0, Qt::AlignHCenter);
    layout->addWidget(divider);
    layout->addSpacing(topSpace);
    layout->addWidget(m_noRecord, 0, Qt::AlignHCenter);
    layout->addWidget(m_list, 1);
    layout->addStretch(0);
    m_noRecord->hide();

    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit chosen(index.row()); });
    installEventFilter(this);
    applyTheme();
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &SearchResultsPopover::applyTheme);
}

void SearchResultsPopover::applyTheme() {
    m_list->setStyleSheet(QStringLiteral("QListView { border: none; background: transparent; }"
                                         "QListView::item { padding: 5px; }"
                                         "QListView::item:selected { background: %1; color: %2; }")
                              .arg(Theme::color(ColorAsset::systemBlue).name(),
                                   Theme::color(ColorAsset::isHighlightedBG).name()));
    for (QLabel* label : {m_heading, m_noRecord}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Theme::color(ColorAsset::gray));
        label->setPalette(palette);
    }
}

void SearchResultsPopover::setContents(const QStringList& titles, bool noRecord) {
    m_model->setStringList(noRecord ? QStringList() : titles);
    m_noRecord->setVisible(noRecord);
    m_list->setVisible(!noRecord);
    if (!noRecord && !titles.isEmpty())
        m_list->setCurrentIndex(m_model->index(0));
}

int SearchResultsPopover::currentRow() const {
    return m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
}

bool SearchResultsPopover::showsNoRecord() const {
    return !m_noRecord->isHidden();
}

QStringList SearchResultsPopover::titles() const {
    return m_model->stringList();
}

bool SearchResultsPopover::handleKey(int key) {
    const int rows = m_model->rowCount();
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        if (rows == 0 || showsNoRecord())
            return true;
        const int row = currentRow();
        const int next =
            key == Qt::Key_Down ? (row < 0 ? 0 : std::min(row + 1, rows - 1)) : std::max(row - 1, 0);
        m_list->setCurrentIndex(m_model->index(next));
        m_list->scrollTo(m_model->index(next));
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!showsNoRecord() && currentRow() >= 0)
            emit chosen(currentRow());
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return false;
    }
}

bool SearchResultsPopover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleKey(key->key()))
            return true;
        // The popover holds the keyboard while open: typing goes on in the field.
        if (m_keyTarget) {
            QCoreApplication::sendEvent(m_keyTarget, key);
            return true;
        }
    }
    return Popover::eventFilter(watched, event);
}

} // namespace tivra::ui::home

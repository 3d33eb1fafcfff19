#include "ui/home/searchresultspopover.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace {
// The popover's look, in one place.
namespace style {
QFont font(int pixelSize, QFont::Weight weight) {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
QFont headingFont() { return font(17, QFont::Medium); }
QFont noRecordFont() { return font(17, QFont::Normal); }
QFont rowFont() { return font(16, QFont::Medium); }
QColor secondaryText() { return QColor(Qt::gray); }
constexpr int topSpace = 10;
const char* rowStyleSheet = "QListView { border: none; background: transparent; } QListView::item { padding: 5px; }";
} // namespace style
} // namespace

SearchResultsPopover::SearchResultsPopover(QWidget* parent)
    : AnchoredPopover(parent), m_noRecord(new QLabel(noRecordText, this)), m_list(new QListView(this)),
      m_model(new QStringListModel(this)) {
    setObjectName(QStringLiteral("searchResultsPopover"));
    auto* heading = new QLabel(headingText, this);
    heading->setObjectName(QStringLiteral("searchHeading"));
    heading->setFont(style::headingFont());
    m_noRecord->setObjectName(QStringLiteral("noRecordLabel"));
    m_noRecord->setFont(style::noRecordFont());
    for (QLabel* label : {heading, m_noRecord}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, style::secondaryText());
        label->setPalette(palette);
    }
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);

    m_list->setObjectName(QStringLiteral("searchResultsList"));
    m_list->setModel(m_model);
    m_list->setFont(style::rowFont());
    m_list->setStyleSheet(QString::fromLatin1(style::rowStyleSheet));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    m_list->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(style::topSpace);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addWidget(divider);
    layout->addSpacing(style::topSpace);
    layout->addWidget(m_noRecord, 0, Qt::AlignHCenter);
    layout->addWidget(m_list, 1);
    layout->addStretch(0);
    m_noRecord->hide();

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { emit chosen(index.row()); });
    installEventFilter(this);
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
        const int next = key == Qt::Key_Down ? (row < 0 ? 0 : std::min(row + 1, rows - 1)) : std::max(row - 1, 0);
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
    return AnchoredPopover::eventFilter(watched, event);
}

} // namespace tivra::ui::home

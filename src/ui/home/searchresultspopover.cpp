/*
 * Shows search results under a heading and a scope switch, and turns keys and clicks into signals.
 * setContents feeds two places that must agree row by row: the delegate gets the source of the
 * places and the snippets, the string list model gets the titles. Row numbers are the link between
 * them and are also what `chosen` carries. Key presses on the popover go through eventFilter to
 * handleKey, and those it leaves unused pass to m_keyTarget.
 */
#include "ui/home/searchresultspopover.h"

#include "app/theme.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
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
constexpr int scopeSize = 13;
constexpr int scopeSpace = 4;
const char* rowStyleSheet =
    "QListView { border: none; background: transparent; } QListView::item { padding: 5px; }";
} // namespace

SearchResultsPopover::SearchResultsPopover(QWidget* owner)
    : Popover(Kind::Interactive, owner), m_heading(new QLabel(headingText, this)),
      m_noRecord(new QLabel(noRecordText, this)), m_progress(new QLabel(this)),
      m_titles(new QPushButton(titlesText, this)), m_everything(new QPushButton(everythingText, this)),
      m_list(new QListView(this)), m_delegate(new SearchHitDelegate(this)),
      m_model(new QStringListModel(this)) {
    setObjectName(QStringLiteral("searchResultsPopover"));
    setFixedSize(size);
    m_heading->setObjectName(QStringLiteral("searchHeading"));
    m_heading->setFont(Theme::font(FontFace::Medium, textSize));
    m_noRecord->setObjectName(QStringLiteral("noRecordLabel"));
    m_noRecord->setFont(Theme::font(FontFace::Regular, textSize));
    QFrame* divider = makeDivider();

    // The scope switch: two buttons of which one is always chosen.
    auto* scopes = new QButtonGroup(this);
    scopes->setExclusive(true);
    for (QAbstractButton* button : {m_titles, m_everything}) {
        button->setCheckable(true);
        // Without focus on the buttons, a click on them leaves the keyboard with the popover,
        // where eventFilter can see it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(Theme::font(FontFace::Medium, scopeSize));
        scopes->addButton(button);
    }
    m_titles->setObjectName(QStringLiteral("titlesScope"));
    m_everything->setObjectName(QStringLiteral("everythingScope"));
    m_titles->setChecked(true);
    // buttonClicked follows clicks, not setChecked, so setScope moves the switch without emitting
    // scopeChosen. A click on the button already chosen emits the same scope again.
    connect(scopes, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        emit scopeChosen(button == m_everything ? Scope::Everything : Scope::Titles);
    });
    auto* scopeRow = new QHBoxLayout;
    scopeRow->setSpacing(0);
    scopeRow->addStretch(1);
    scopeRow->addWidget(m_titles);
    scopeRow->addWidget(m_everything);
    scopeRow->addStretch(1);
    m_progress->setObjectName(QStringLiteral("indexProgress"));
    m_progress->setFont(Theme::font(FontFace::Regular, scopeSize));
    m_progress->hide();

    m_list->setObjectName(QStringLiteral("searchResultsList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFont(Theme::font(FontFace::Medium, rowSize));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(topSpace);
    layout->addWidget(m_heading, 0, Qt::AlignHCenter);
    layout->addSpacing(scopeSpace);
    layout->addLayout(scopeRow);
    layout->addSpacing(scopeSpace);
    layout->addWidget(divider);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);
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

// Style sheets hold colours as fixed text, so they are built again here on each appearanceChanged;
// the constructor calls this once for the first look.
void SearchResultsPopover::applyTheme() {
    m_list->setStyleSheet(
        QStringLiteral("QListView { border: none; background: transparent; }"
                       "QListView::item { padding: 5px; }"
                       "QListView::item:selected { background: %1; color: %2; }")
            .arg(Theme::color(ColorAsset::systemBlue).name(), Theme::color(ColorAsset::selectedText).name()));
    const QString scopeStyle = QStringLiteral(
        "QPushButton { border: 1px solid %1; padding: 2px 14px; background: transparent; color: %1; }"
        "QPushButton:checked { background: %1; color: %2; }");
    m_titles->setStyleSheet(
        scopeStyle.arg(Theme::color(ColorAsset::systemBlue).name(),
                       Theme::color(ColorAsset::selectedText).name()) +
        QStringLiteral("QPushButton { border-top-left-radius: 4px; border-bottom-left-radius: 4px; }"));
    m_everything->setStyleSheet(
        scopeStyle.arg(Theme::color(ColorAsset::systemBlue).name(),
                       Theme::color(ColorAsset::selectedText).name()) +
        QStringLiteral("QPushButton { border-top-right-radius: 4px; border-bottom-right-radius: 4px; }"));
    for (QLabel* label : {m_heading, m_noRecord, m_progress}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Theme::color(ColorAsset::gray));
        label->setPalette(palette);
    }
}

// Replaces all rows at once. With `noRecord` the titles, places and snippets are dropped whatever
// was passed, and the label takes the list's place; an empty `titles` without it leaves an empty
// list and no label.
void SearchResultsPopover::setContents(const QStringList& titles, SearchHitDelegate::PlaceOf placeOf,
                                       const QList<SearchSnippet>& snippets, bool noRecord) {
    // The delegate is filled before the model: new rows make the list ask the delegate about them,
    // and by then it must hold their places and snippets.
    m_delegate->setPlaceOf(noRecord ? nullptr : std::move(placeOf), int(titles.size()));
    m_delegate->setSnippets(noRecord ? QList<SearchSnippet>() : snippets);
    // Rows change height with the kind of result.
    m_list->setUniformItemSizes(false);
    m_model->setStringList(QStringList());
    // Uniform sizes let the list measure one row and give its height to the rest, so the rows of
    // one result must all be equally high.
    m_list->setUniformItemSizes(true);
    m_model->setStringList(noRecord ? QStringList() : titles);
    m_noRecord->setVisible(noRecord);
    m_list->setVisible(!noRecord);
    // Setting a string list resets the model and with it the current row. Choosing the first row
    // lets Return work at once and Down go on to the second.
    if (!noRecord && !titles.isEmpty())
        m_list->setCurrentIndex(m_model->index(0));
}

void SearchResultsPopover::setScope(Scope scope) {
    (scope == Scope::Everything ? m_everything : m_titles)->setChecked(true);
}

SearchResultsPopover::Scope SearchResultsPopover::scope() const {
    return m_everything->isChecked() ? Scope::Everything : Scope::Titles;
}

QAbstractButton* SearchResultsPopover::scopeButton(Scope scope) const {
    return scope == Scope::Everything ? m_everything : m_titles;
}

// A `total` of 0 counts as finished too: 0 of 0 hides the line, 40 of 120 shows it.
void SearchResultsPopover::setIndexProgress(qint64 done, qint64 total) {
    if (done >= total) {
        m_progress->clear();
        m_progress->hide();
        return;
    }
    m_progress->setText(QStringLiteral("Indexing notes\u2026 %1 of %2").arg(done).arg(total));
    m_progress->show();
}

QString SearchResultsPopover::indexProgressText() const {
    // isHidden tells whether the label itself was hidden, so the answer also holds while the
    // popover is closed; isVisible would then be false in both cases.
    return m_progress->isHidden() ? QString() : m_progress->text();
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

QString SearchResultsPopover::placeOf(int row) const {
    return m_delegate->placeOf(row);
}

// Returns true for each key it owns even when there is nothing to move or choose, which keeps that
// key from reaching the search field.
bool SearchResultsPopover::handleKey(int key) {
    const int rows = m_model->rowCount();
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        if (rows == 0 || showsNoRecord())
            return true;
        const int row = currentRow();
        // Movement stops at the ends and does not wrap: with 3 rows, Down on row 2 gives min(3, 2)
        // = 2 and Up on row 0 gives max(-1, 0) = 0. With no current row (-1) both keys go to row
        // 0.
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
            // sendEvent delivers at once, and the target needs no focus for it. The target is a
            // plain pointer: it must live as long as keys can arrive here, or be set to null
            // first.
            QCoreApplication::sendEvent(m_keyTarget, key);
            return true;
        }
    }
    return Popover::eventFilter(watched, event);
}

} // namespace tivra::ui::home

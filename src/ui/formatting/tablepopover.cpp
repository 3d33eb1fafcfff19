/*
 * Lets the user choose a table size with minus and plus buttons and sends it as one message. The
 * two counts are the state: a step button changes one of them within 0 to 20, then `refresh`
 * copies both to the labels, which are never read back. Adding a table leaves the counts as they
 * are, so the same popover opens next time with the last size.
 */
#include "ui/formatting/tablepopover.h"

#include "ui/editor/toolbarmessage.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace {

QFont interMedium14() {
    QFont font(QStringLiteral("Inter"), 14);
    font.setWeight(QFont::Medium);
    return font;
}

// Starts from the button's own font so that only the size changes. A free function, because the
// constructor calls it in its initializer list.
QPushButton* stepButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    QFont font = button->font();
    font.setPointSize(20); // title-3
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("padding: 0 5px;"));
    return button;
}

} // namespace

TablePopover::TablePopover(QWidget* parent)
    : FormattingPopover(parent), m_rowsLabel(new QLabel(this)), m_columnsLabel(new QLabel(this)),
      m_rowsMinus(stepButton(QStringLiteral("-"), this)), m_rowsPlus(stepButton(QStringLiteral("+"), this)),
      m_columnsMinus(stepButton(QStringLiteral("-"), this)),
      m_columnsPlus(stepButton(QStringLiteral("+"), this)),
      m_add(new QPushButton(QStringLiteral("Add Table"), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* grid = new QGridLayout;
    auto* rowText = new QLabel(QStringLiteral("Row:"), this);
    auto* columnText = new QLabel(QStringLiteral("Column:"), this);
    for (QLabel* label : {rowText, columnText, m_rowsLabel, m_columnsLabel})
        label->setFont(interMedium14());
    grid->addWidget(rowText, 0, 0);
    // The empty column 1 takes the spare width, which pushes minus, count and plus to the far edge
    // and keeps both rows aligned.
    grid->setColumnStretch(1, 1);
    grid->addWidget(m_rowsMinus, 0, 2);
    grid->addWidget(m_rowsLabel, 0, 3, Qt::AlignCenter);
    grid->addWidget(m_rowsPlus, 0, 4);
    grid->addWidget(columnText, 1, 0);
    grid->addWidget(m_columnsMinus, 1, 2);
    grid->addWidget(m_columnsLabel, 1, 3, Qt::AlignCenter);
    grid->addWidget(m_columnsPlus, 1, 4);
    // The grid was made without a parent; adding it here hands it to the outer layout.
    column->addLayout(grid);
    QFont addFont = m_add->font();
    addFont.setPointSize(20);
    m_add->setFont(addFont);
    m_add->setStyleSheet(QStringLiteral("padding: 0 20px;"));
    column->addSpacing(10);
    column->addWidget(m_add, 0, Qt::AlignHCenter);
    setMinimumSize(180, 140);

    // Stops at 0: from the initial 2, two clicks reach 0 and a third changes nothing.
    connect(m_rowsMinus, &QPushButton::clicked, this, [this] {
        if (m_rows > 0)
            --m_rows;
        refresh();
    });
    // Stops at 20: a click at 19 gives 20, and further clicks leave it there.
    connect(m_rowsPlus, &QPushButton::clicked, this, [this] {
        if (m_rows < 20)
            ++m_rows;
        refresh();
    });
    connect(m_columnsMinus, &QPushButton::clicked, this, [this] {
        if (m_columns > 0)
            --m_columns;
        refresh();
    });
    connect(m_columnsPlus, &QPushButton::clicked, this, [this] {
        if (m_columns < 20)
            ++m_columns;
        refresh();
    });
    // Counts travel as decimal text, "2" and "2" if no step button was used. The message is
    // emitted before the popover hides.
    connect(m_add, &QPushButton::clicked, this, [this] {
        emit toolbarTapped({QStringLiteral("insertTable"),
                            {{QStringLiteral("rows"), QString::number(m_rows)},
                             {QStringLiteral("columns"), QString::number(m_columns)}}});
        hide();
    });
    // The labels have no text until this first call, which shows the starting counts.
    refresh();
}

void TablePopover::refresh() {
    m_rowsLabel->setText(QString::number(m_rows));
    m_columnsLabel->setText(QString::number(m_columns));
}

} // namespace tivra::ui::home

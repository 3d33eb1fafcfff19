#pragma once

#include "ui/formatting/formattingpopover.h"

#include <QLabel>
#include <QPushButton>

namespace tivra::ui::home {

/// The table popover: row and column counts from 0 to 20 (starting at 2, kept between openings)
/// and "Add Table", which sends "insertTable" with both counts and asks to close.
class TablePopover final : public FormattingPopover {
    Q_OBJECT
public:
    explicit TablePopover(QWidget* parent = nullptr);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    QPushButton* rowsMinus() const { return m_rowsMinus; }
    QPushButton* rowsPlus() const { return m_rowsPlus; }
    QPushButton* columnsMinus() const { return m_columnsMinus; }
    QPushButton* columnsPlus() const { return m_columnsPlus; }
    QPushButton* addTable() const { return m_add; }

private:
    void refresh();

    int m_rows = 2;
    int m_columns = 2;
    QLabel* m_rowsLabel;
    QLabel* m_columnsLabel;
    QPushButton* m_rowsMinus;
    QPushButton* m_rowsPlus;
    QPushButton* m_columnsMinus;
    QPushButton* m_columnsPlus;
    QPushButton* m_add;
};

} // namespace tivra::ui::home

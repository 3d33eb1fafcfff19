#pragma once

#include "ui/lock/locksetupframe.h"

class QLabel;
class QPushButton;

namespace tivra::ui::lock {

class PatternGridView;

/// Draws and saves the pattern. "Confirm" accepts a pattern whose text is longer than 54
/// characters: it stores the pattern lock, closes itself and opens the PIN set-up for the fallback
/// PIN (raising the lock screens, which appear at once only when the lock was on at launch).
/// A shorter pattern shows "Please enter a valid pattern."; "Cancel" empties the grid.
class SetPatternScreen final : public LockSetupFrame {
    Q_OBJECT
public:
    explicit SetPatternScreen(QWidget* parent = nullptr);

    PatternGridView* grid() const { return m_grid; }
    QLabel* invalidMessage() const { return m_invalid; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }
    bool isBusy() const { return m_busy; }

    void confirm();
    void cancel();

private:
    void applyTheme();

    bool m_busy = false;
    PatternGridView* m_grid;
    QLabel* m_invalid;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace tivra::ui::lock

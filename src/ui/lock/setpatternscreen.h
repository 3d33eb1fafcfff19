#pragma once

#include "ui/lock/locksetupframe.h"

#include <QList>

class QLabel;
class QPushButton;

namespace tivra::ui::lock {

class PatternGridView;

/// Draws and saves the pattern, in two steps. First the user draws a pattern of at least four dots
/// and presses "Confirm" (fewer shows "Please enter a valid pattern."); then "Draw the same pattern
/// again" asks for it once more. A different second drawing says "The patterns don't match" and
/// asks again; the same one is saved: the screen stores the pattern lock, closes itself and opens
/// the PIN set-up for the fallback PIN (raising the lock screens, which appear at once only when
/// the lock was on at launch). Each drag starts the drawing over; "Cancel" goes back to the
/// first step with an empty grid.
class SetPatternScreen final : public LockSetupFrame {
    Q_OBJECT
public:
    enum class Step { Draw, Repeat };

    explicit SetPatternScreen(QWidget* parent = nullptr);

    PatternGridView* grid() const { return m_grid; }
    /// What to do now: "Connect at least 4 dots." or "Draw the same pattern again".
    QLabel* instruction() const { return m_instruction; }
    /// "Please enter a valid pattern." or "The patterns don't match", while shown.
    QLabel* invalidMessage() const { return m_invalid; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }
    Step step() const { return m_step; }
    bool isBusy() const { return m_busy; }

    void confirm();
    void cancel();

private:
    void setStep(Step step);
    void showInvalid(const QString& text);
    void save(const QList<int>& dots);
    void applyTheme() override;

    Step m_step = Step::Draw;
    QList<int> m_first;
    bool m_busy = false;
    PatternGridView* m_grid;
    QLabel* m_instruction;
    QLabel* m_invalid;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace tivra::ui::lock

#pragma once

#include "ui/lock/lockscreen.h"

class QPushButton;

namespace tivra::ui::lock {

/// The first-run prompt: offers to set up a privacy lock. "Set Up Now" opens the lock-type
/// chooser; "Skip for now" relaunches the application without storing anything.
class AskPrivacyLockScreen final : public LockScreen {
    Q_OBJECT
public:
    explicit AskPrivacyLockScreen(QWidget* parent = nullptr);

    QPushButton* skipButton() const { return m_skip; }
    QPushButton* setUpButton() const { return m_setUp; }

private:
    void applyTheme() override;

    QWidget* m_panel;
    QPushButton* m_skip;
    QPushButton* m_setUp;
};

} // namespace tivra::ui::lock

#pragma once

#include "ui/lock/locksetupframe.h"

class QPushButton;

namespace tivra::ui::lock {

/// The lock-type chooser: system authentication ("Login via a default Settings", offered only
/// when the system can authenticate), pattern and 6-digit PIN. The system choice stores the lock
/// and relaunches; the other two open their set-up screens, which store the lock on confirm.
class SelectLockTypeScreen final : public LockSetupFrame {
    Q_OBJECT
public:
    explicit SelectLockTypeScreen(QWidget* parent = nullptr);

    /// Null when the system type is not offered.
    QPushButton* systemButton() const { return m_system; }
    QPushButton* patternButton() const { return m_pattern; }
    QPushButton* pinButton() const { return m_pin; }

    /// The choices, as their buttons make them.
    static void chooseSystemAuthentication();
    static void choosePattern();
    static void choosePin();

private:
    QPushButton* makeChoice(const QString& text, const QString& image);
    void applyTheme() override;

    QPushButton* m_system = nullptr;
    QPushButton* m_pattern;
    QPushButton* m_pin;
};

} // namespace tivra::ui::lock

#pragma once

#include "ui/lock/lockscreen.h"

class QScrollArea;

namespace tivra::ui::lock {

/// What covers the window while the lock is verified: a band with the reason and "Cancel" above
/// the lock screen asked for, which scrolls in a window lower than it. White on the dark end of
/// the brand gradient in both appearances.
class VerificationFrame final : public LockScreen {
    Q_OBJECT
public:
    explicit VerificationFrame(const QString& reason, QWidget* parent = nullptr);

    QLabel* reasonLabel() const { return m_reason; }
    QPushButton* cancelButton() const { return m_cancel; }

    /// Puts `screen` under the band; the screen shown until now is hidden and deleted later.
    void setScreen(QWidget* screen);

protected:
    void applyTheme() override;

private:
    QWidget* m_band;
    QLabel* m_reason;
    QPushButton* m_cancel;
    QScrollArea* m_screenArea;
};

} // namespace tivra::ui::lock

#pragma once

#include <QLabel>
#include <QTimer>

namespace tivra::ui::lock {

/// Says how long the lock screens still refuse entries after too many wrong attempts
/// (`UnlockAttempts`), counting down each second, in a box that reads well in both appearances.
/// Hidden while entries are taken. Main thread.
class LockWaitLabel final : public QLabel {
    Q_OBJECT
public:
    explicit LockWaitLabel(QWidget* parent = nullptr);

    /// Reads the wait left and shows it; returns true while entries are refused.
    bool refresh();
    /// True while entries are refused (as of the last refresh).
    bool isWaiting() const { return m_waiting; }

signals:
    /// Entries are refused from now on (`true`), or taken again (`false`).
    void waitingChanged(bool waiting);

private:
    void applyTheme();

    QTimer m_tick;
    bool m_waiting = false;
};

} // namespace tivra::ui::lock

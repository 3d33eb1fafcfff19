// The benchmarks' application object, which times the events the main thread handles.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace tivra::bench {

/// Times every event the main thread handles: `busy` sums them all, `longest` keeps the longest
/// one handled while `measuring` is on. An event handled inside another one (a paint sent while a
/// queued call runs) counts as part of the outer one, never twice.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        const double milliseconds = timer.nsecsElapsed() / 1e6;
        busy += milliseconds;
        if (measuring)
            longest = std::max(longest, milliseconds);
        return handled;
    }
    double busy = 0;
    bool measuring = false;
    double longest = 0;

private:
    int m_depth = 0;
};

} // namespace tivra::bench

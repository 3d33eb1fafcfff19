// The benchmarks' application object, which times the events the main thread handles.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace tivra::bench {

/// Times every event the main thread handles: `busy` sums them all, `longest` keeps the longest
/// one handled while `measuring` is on.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        const double milliseconds = timer.nsecsElapsed() / 1e6;
        busy += milliseconds;
        if (measuring)
            longest = std::max(longest, milliseconds);
        return handled;
    }
    double busy = 0;
    bool measuring = false;
    double longest = 0;
};

} // namespace tivra::bench

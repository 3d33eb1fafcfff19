// Typing queries into the toolbar's search field, as the search benchmarks do.
#pragma once

#include "timedapplication.h"
#include "ui/home/notesearchfield.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace tivra::bench {

inline double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

/// Types each of `queries` into `field` a character at a time, twice (the first round warms the
/// caches), and returns the second round's times from a keystroke that starts a search to its
/// results shown, in milliseconds; `application` measures the main thread meanwhile.
inline QList<double> typeQueries(TimedApplication& application, ui::home::NoteSearchField& field,
                                 const QStringList& queries) {
    QList<double> latencies;
    for (int round = 0; round < 2; ++round) {
        application.measuring = round > 0;
        for (const QString& query : queries) {
            field.lineEdit()->clear();
            for (qsizetype length = 1; length <= query.size(); ++length) {
                const quint64 started = field.searchesStarted();
                QElapsedTimer timer;
                timer.start();
                field.lineEdit()->insert(query.mid(length - 1, 1));
                if (field.searchesStarted() == started)
                    continue; // too short to search
                while (field.appliedQuery() != query.left(length))
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (round > 0)
                    latencies << timer.nsecsElapsed() / 1e6;
            }
        }
    }
    application.measuring = false;
    return latencies;
}

} // namespace tivra::bench

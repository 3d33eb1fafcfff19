// Typing queries into the toolbar's search field, as the search benchmarks do.
#pragma once

#include "data/lsmanager.h"
#include "data/storecontext.h"
#include "timedapplication.h"
#include "ui/home/notesearchfield.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QList>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>

namespace tivra::bench {

inline double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

/// How long SQLite's own scan `sql` (one `LIKE ?` parameter) takes over the store for `query`
/// inside `%…%`, reading every row it returns, in milliseconds: the reference the searches meet.
inline double likeScanMilliseconds(const char* sql, const QString& query) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(data::LSManager::shared().viewContext().handle(), sql, -1, &statement, nullptr);
    const QByteArray pattern = ('%' + query + '%').toUtf8();
    QElapsedTimer timer;
    timer.start();
    sqlite3_bind_text(statement, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_finalize(statement);
    return ms;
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

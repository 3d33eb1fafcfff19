// Typing into the note search over the profile in TIVRA_NOTE_HOME (see bench_makestore).
// Usage: bench_search QUERY...
//
// Types each query into the search field one character at a time and waits for the results of
// every keystroke that starts a search before the next one, timing keystroke to results shown.
// Meanwhile every event the main thread handles is timed. For reference, times SQLite's own
// LIKE scan of the titles for each query. Prints "key value" lines:
//   results_ms (slowest keystroke to results shown), results_median_ms, main_thread_ms (longest
//   event on the main thread while typing), sqlite_scan_ms (median scan of the titles).
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "data/lsmanager.h"
#include "typedsearch.h"
#include "ui/home/notesearchfield.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

using namespace tivra;

namespace {

using bench::median;
using bench::TimedApplication;

double sqliteScan(const QString& query) {
    return bench::likeScanMilliseconds(
        "SELECT rowid FROM NoteListCD INDEXED BY NoteListCD_list WHERE title LIKE ?", query);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    QStringList queries;
    for (int i = 1; i < argc; ++i)
        queries << QString::fromLocal8Bit(argv[i]);

    QList<double> scans;
    for (int round = 0; round < 3; ++round)
        for (const QString& query : queries)
            scans << sqliteScan(query);

    app::StateValue& state = app::StateValue::shared();
    while (state.library().isLoading() || !state.library().noteFetchCompleted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ui::home::NoteSearchField field(state, data::LSManager::storePath());
    field.show();

    const QList<double> latencies = bench::typeQueries(application, field, queries);
    std::printf("results_ms %.2f\nresults_median_ms %.2f\nmain_thread_ms %.2f\nsqlite_scan_ms %.2f\n",
                *std::max_element(latencies.cbegin(), latencies.cend()), median(latencies),
                application.longest, median(scans));
    return 0;
}

// Searching titles and contents ("Everything") over the profile in TIVRA_NOTE_HOME (see
// bench_makestore).
// Usage: bench_fulltext --build          builds the content index of the profile's store, once
//        bench_fulltext QUERY...         measures (the index must be built)
//
// Types each query into the search field with the "Everything" scope one character at a time and
// waits for the results of every keystroke that starts a search, timing keystroke to results
// shown. Prints "key value" lines: results_ms (slowest keystroke to results shown),
// results_median_ms, main_thread_ms (longest event on the main thread while typing),
// content_scan_ms (median of SQLite's own LIKE scan of the note contents for the queries, the way
// without an index), index_mb (everything the content search adds to the store: its tables and
// index) and contents_mb (the note contents as stored).
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "data/lsmanager.h"
#include "data/notecontentindex.h"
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

sqlite3* store() {
    return data::LSManager::shared().viewContext().handle();
}

double contentScan(const QString& query) {
    return bench::likeScanMilliseconds("SELECT rowid FROM NoteListCD WHERE content LIKE ?", query);
}

double megabytes(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(store(), sql, -1, &statement, nullptr);
    double bytes = -1;
    if (sqlite3_step(statement) == SQLITE_ROW)
        bytes = sqlite3_column_double(statement, 0);
    sqlite3_finalize(statement);
    return bytes / 1e6;
}

int build() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(data::LSManager::storePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    core::Error error;
    QElapsedTimer timer;
    timer.start();
    const bool ok =
        data::NoteContentIndex::attach(db, &error) && data::NoteContentIndex::catchUp(db, {}, {}, &error);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error.localizedDescription()));
        return 1;
    }
    std::printf("build_ms %.0f\n", timer.nsecsElapsed() / 1e6);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--build")
        return build();
    QStringList queries;
    for (int i = 1; i < argc; ++i)
        queries << QString::fromLocal8Bit(argv[i]);

    QList<double> scans;
    for (const QString& query : queries)
        scans << contentScan(query);
    const double index = megabytes("SELECT SUM(pgsize) FROM dbstat WHERE name LIKE 'NoteText%'");
    const double contents = megabytes("SELECT SUM(length(CAST(content AS BLOB))) FROM NoteListCD");

    app::StateValue& state = app::StateValue::shared();
    while (state.library().isLoading() || !state.library().noteFetchCompleted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ui::home::NoteSearchField field(state, data::LSManager::storePath());
    field.setScope(ui::home::SearchResultsPopover::Scope::Everything);
    field.show();

    const QList<double> latencies = bench::typeQueries(application, field, queries);
    std::printf(
        "results_ms %.2f\nresults_median_ms %.2f\nmain_thread_ms %.2f\ncontent_scan_ms %.2f\nindex_mb %.2f\n"
        "contents_mb %.2f\n",
        *std::max_element(latencies.cbegin(), latencies.cend()), median(latencies), application.longest,
        median(scans), index, contents);
    return 0;
}

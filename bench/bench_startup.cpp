// Starts the app as its entry point does, over the profile in TIVRA_NOTE_HOME, and reports when
// the window was mapped and when the folder and note lists were shown and usable, then quits.
// Usage: bench_startup SPAWNED_MS   (the wall-clock time, in ms since the epoch, at which the caller
// started this process; the times printed are measured from it)
// Prints: "mapped MS", "ready MS", "rss MB" (the process's resident memory with the lists shown).
#include "app/statevalue.h"
#include "app/tivranotesmacapp.h"
#include "core/log.h"
#include "core/profile.h"
#include "data/lsmanager.h"
#include "data/storedlistsreader.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[]) {
    const qint64 spawned = argc > 1 ? QByteArray(argv[1]).toLongLong() : QDateTime::currentMSecsSinceEpoch();
    tivra::core::Profile::applyApplicationIdentity();
    tivra::data::LSManager::shared();
    tivra::data::StoredListsReader::readAhead();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    tivra::core::Log::captureQtMessages();

    tivra::app::Tivra_Notes_macApp app;
    tivra::ui::MainWindow window;
    window.show();
    QTimer::singleShot(0, &window,
                       [&] { app.appDelegate().applicationDidFinishLaunching(window.menuBar()); });

    qint64 mapped = -1;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (mapped < 0 && window.windowHandle() && window.windowHandle()->isExposed())
            mapped = now - spawned;
        if (mapped < 0 || tivra::app::StateValue::shared().isLoading())
            return;
        // The lists are filled: paint them once, then they are on screen and take clicks.
        poll.stop();
        window.repaint();
        const qint64 ready = QDateTime::currentMSecsSinceEpoch() - spawned;
        std::printf("mapped %lld\nready %lld\nrss %.1f\n", mapped, ready, residentMegabytes());
        std::fflush(stdout);
        QTimer::singleShot(0, &application, &QApplication::quit);
    });
    poll.start();
    return QApplication::exec();
}

// Starts the app as its entry point does, over the profile in TIVRA_NOTE_HOME, and reports when
// the window was mapped and when the folder and note lists were shown and usable (the notes list
// painted, filled, and that painting put on the screen), then quits.
// Usage: bench_startup SPAWNED_MS   (the wall-clock time, in ms since the epoch, at which the caller
// started this process; the times printed are measured from it)
// Prints: "mapped MS", "ready MS", "rss MB" (the process's resident memory once the lists hold
// every note and the editor's page is loaded).
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "app/tivranotesmacapp.h"
#include "core/log.h"
#include "core/profile.h"
#include "data/lsmanager.h"
#include "data/storedlistsreader.h"
#include "ui/editor/richtexteditorview.h"
#include "ui/mainwindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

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

/// Calls `painted` after each paint of the widgets it filters that finds the lists filled.
class ListPaints final : public QObject {
public:
    explicit ListPaints(std::function<void()> painted) : m_painted(std::move(painted)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !tivra::app::NoteLibrary::shared().isLoading())
            QTimer::singleShot(0, this, m_painted); // after the painting is on the screen
        return false;
    }

private:
    std::function<void()> m_painted;
};

} // namespace

int main(int argc, char* argv[]) {
    const qint64 spawned = argc > 1 ? QByteArray(argv[1]).toLongLong() : QDateTime::currentMSecsSinceEpoch();
    tivra::core::Profile::applyApplicationIdentity();
    tivra::data::LSManager::shared();
    tivra::data::StoredListsReader::readAhead(tivra::data::quickNotesFolderId);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    tivra::core::Log::captureQtMessages();

    tivra::app::Tivra_Notes_macApp app;
    tivra::ui::MainWindow window;
    // As the app does: the cloud starts once the notes are unlocked (at once without a lock).
    window.startCloudWhenUnlocked(app);
    window.show();
    QTimer::singleShot(0, &window,
                       [&] { app.appDelegate().applicationDidFinishLaunching(window.menuBar()); });

    // Mapped: the window first exposed. Ready: the notes list painted with the lists filled, and
    // that turn of the event loop (which puts the painting on the screen) over: the lists are
    // shown and take clicks. A list that was painted before it was filled is painted again once.
    qint64 mapped = -1;
    bool painted = false;
    // The memory is measured once the app has settled, whatever the store's size: every note read
    // (the first screen holds one folder's alone) and the editor's page loaded.
    const auto* editor = window.findChild<tivra::ui::editor::RichTextEditorView*>();
    QTimer everyNote;
    everyNote.setInterval(2);
    QObject::connect(&everyNote, &QTimer::timeout, [&] {
        if (!tivra::app::NoteLibrary::shared().noteFetchCompleted() || (editor && !editor->isReady()))
            return;
        everyNote.stop();
        QTimer::singleShot(0, &application, [&] {
            std::printf("rss %.1f\n", residentMegabytes());
            std::fflush(stdout);
            QApplication::quit();
        });
    });
    const auto report = [&] {
        const qint64 ready = QDateTime::currentMSecsSinceEpoch() - spawned;
        std::printf("mapped %lld\nready %lld\n", mapped, ready);
        std::fflush(stdout);
        everyNote.start();
    };
    ListPaints paints([&] {
        if (painted)
            return;
        painted = true;
        if (mapped < 0)
            mapped = QDateTime::currentMSecsSinceEpoch() - spawned;
        report();
    });
    const QList<QAbstractItemView*> lists = window.findChildren<QAbstractItemView*>();
    for (QAbstractItemView* list : lists)
        list->viewport()->installEventFilter(&paints);
    const auto paintFilled = [&] {
        if (!tivra::app::NoteLibrary::shared().isLoading()) {
            for (QAbstractItemView* list : lists)
                list->viewport()->update();
        }
    };
    QObject::connect(&tivra::app::NoteLibrary::shared(), &tivra::app::NoteLibrary::isLoadingChanged, &window,
                     paintFilled);
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (mapped < 0 && window.windowHandle() && window.windowHandle()->isExposed()) {
            mapped = QDateTime::currentMSecsSinceEpoch() - spawned;
            poll.stop();
        }
    });
    poll.start();
    return QApplication::exec();
}

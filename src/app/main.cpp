#include "app/appearancesetting.h"
#include "app/tivranotesmacapp.h"
#include "core/log.h"
#include "core/profile.h"
#include "data/lsmanager.h"
#include "data/recentlydeleted.h"
#include "data/storedlistsreader.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QTimer>
#include <openssl/crypto.h>

int main(int argc, char* argv[]) {
    // OpenSSL frees its state at exit unless told not to, while workers and gRPC's threads may still
    // be using it; a worker's random generator, freed when its thread ends, would outlive the key
    // that finds it. The system takes everything back at exit anyway.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    // The store opens first and the lists' first read starts at once on a thread of its own, so
    // that reading what the window shows first (the notes list opens on Quick Notes) overlaps the
    // start of the application and the building of the window. The profile's location depends on
    // the application's identity.
    tivra::core::Profile::applyApplicationIdentity();
    tivra::data::LSManager::shared();
    tivra::data::StoredListsReader::readAhead(tivra::data::quickNotesFolderId);
    // The editor's web view shares GL contexts with the window; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // Qt's and the web view's own messages join the log: the terminal stays quiet while the user works.
    tivra::core::Log::captureQtMessages();

    tivra::app::Tivra_Notes_macApp app;
    // The appearance the user picked, or the desktop's, before the first paint.
    tivra::app::AppearanceSetting::shared().apply();

    // Notes deleted more than 30 days ago go for good.
    int purged = 0;
    tivra::core::Error purgeError;
    if (!tivra::data::RecentlyDeleted::shared().purgeExpired(&purged, &purgeError))
        tivra::core::Log::line(QStringLiteral("RecentlyDeleted"),
                               QStringLiteral("Purge failed: ") + purgeError.localizedDescription());
    else if (purged > 0)
        tivra::core::Log::line(QStringLiteral("RecentlyDeleted"),
                               QStringLiteral("%1 expired notes purged").arg(purged));
    tivra::ui::MainWindow window;
    // Nothing goes to or comes from the cloud before the privacy lock has been passed.
    window.startCloudWhenUnlocked(app);
    window.show();

    QTimer::singleShot(0, &window,
                       [&] { app.appDelegate().applicationDidFinishLaunching(window.menuBar()); });
    QObject::connect(&application, &QApplication::aboutToQuit,
                     [&] { app.appDelegate().applicationWillTerminate(); });
    return QApplication::exec();
}

#include "app/appearancesetting.h"
#include "app/desktopidentity.h"
#include "app/relaunch.h"
#include "app/tivranotesmacapp.h"
#include "core/coredumps.h"
#include "core/log.h"
#include "core/profile.h"
#include "core/profilelock.h"
#include "data/logcategories.h"
#include "data/lsmanager.h"
#include "data/recentlydeleted.h"
#include "data/storedlistsreader.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <openssl/crypto.h>

#include <cstdio>

namespace {

/// Tells the user that another instance holds the profile, on standard error and in a message
/// box; nothing of the profile is opened. The exit status of this instance.
int tellProfileInUse(int argc, char* argv[], const tivra::core::ProfileLock& lock) {
    const QString profile = tivra::core::Profile::dataDirectory();
    const QString holder = lock.holder() > 0 ? QStringLiteral(" (process %1)").arg(lock.holder()) : QString();
    std::fprintf(stderr,
                 "tivra-note: the profile %s is in use by another Tivra Note%s; this one ends without "
                 "opening it.\n",
                 qPrintable(profile), qPrintable(holder));
    QApplication application(argc, argv);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tivra Note"),
                    QStringLiteral("Tivra Note is already open."), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("profileInUseMessage"));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QStringLiteral("The profile %1 is in use by another Tivra Note window%2. "
                                          "Switch to that window, or quit it before starting a new one.")
                               .arg(profile, holder));
    box.exec();
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // A crashing process leaves no core file: its memory holds note text and the account's tokens.
    tivra::core::CoreDumps::turnOff();
    // OpenSSL frees its state at exit unless told not to, while workers and gRPC's threads may still
    // be using it; a worker's random generator, freed when its thread ends, would outlive the key
    // that finds it. The system takes everything back at exit anyway.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    // The store opens first and the lists' first read starts at once on a thread of its own, so
    // that reading what the window shows first (the notes list opens on Quick Notes) overlaps the
    // start of the application and the building of the window. The profile's location depends on
    // the application's identity.
    tivra::core::Profile::applyApplicationIdentity();
    // One app process per profile: two would revert each other's saves. A relaunched instance
    // waits for the one that started it to end; any other start on a profile in use ends at once.
    // A profile this user cannot write to has no lock file: nothing can write it anyway.
    tivra::core::ProfileLock profileLock;
    const auto wait = tivra::app::wasRelaunched() ? std::chrono::milliseconds(tivra::app::relaunchProfileWait)
                                                  : std::chrono::milliseconds(0);
    if (!profileLock.take(wait) && profileLock.isInUse())
        return tellProfileInUse(argc, argv, profileLock);
    tivra::data::LSManager::shared();
    tivra::data::StoredListsReader::readAhead(tivra::data::quickNotesFolderId);
    // The editor's web view shares GL contexts with the window; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // The launcher's entry and icon find this window through the application id.
    tivra::app::DesktopIdentity::apply();
    // Qt's and the web view's own messages join the log: the terminal stays quiet while the user works.
    tivra::core::Log::captureQtMessages();

    tivra::app::Tivra_Notes_macApp app;
    // The appearance the user picked, or the desktop's, before the first paint.
    tivra::app::AppearanceSetting::shared().apply();

    // Notes deleted more than 30 days ago go for good.
    int purged = 0;
    tivra::core::Error purgeError;
    if (!tivra::data::RecentlyDeleted::shared().purgeExpired(&purged, &purgeError))
        tivra::core::Log::line(tivra::data::lcRepositories(), QStringLiteral("RecentlyDeleted"),
                               QStringLiteral("Purge failed: ") + purgeError.localizedDescription());
    else if (purged > 0)
        tivra::core::Log::line(tivra::data::lcRepositories(), QStringLiteral("RecentlyDeleted"),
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

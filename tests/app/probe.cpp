// A small program for the app-shell tests, run as a separate process:
//   tivra_probe relaunch FILE  - appends its pid to FILE; the first instance relaunches itself
//   tivra_probe open-store     - opens the local store of TIVRA_NOTE_HOME, prints what the window
//                                would tell the user about it, and exits
//   tivra_probe write-forever  - saves batches of 100 notes until it is killed
#include "app/relaunch.h"
#include "core/profile.h"
#include "data/lsmanager.h"
#include "data/newrecord.h"
#include "data/notelistcd.h"
#include "data/persistencecontroller.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    tivra::core::Profile::applyApplicationIdentity();
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);

    if (mode == QLatin1String("open-store")) {
        tivra::data::PersistenceController::shared(); // as the app type does first
        tivra::data::LSManager::shared();
        std::puts(qPrintable(tivra::data::LSManager::openingNotice()));
        return 0;
    }
    if (mode == QLatin1String("write-forever")) {
        auto& context = tivra::data::LSManager::shared().viewContext();
        const QString content(2000, QLatin1Char('x'));
        for (int batch = 0;; ++batch) {
            for (int i = 0; i < 100; ++i) {
                tivra::data::Note note{
                    tivra::data::NewRecord::identifier(), QString::number(batch), "", content, "", ""};
                if (!tivra::data::NoteListCD::fromRecord(note).insert(context, nullptr))
                    return 3;
            }
            if (!context.save(nullptr))
                return 4;
            if (batch == 0)
                std::puts("saving"), std::fflush(stdout);
        }
    }
    if (mode == QLatin1String("relaunch")) {
        QFile file(arguments.value(2));
        if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
            return 2;
        const bool first = file.size() == 0;
        file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        file.close();
        if (!first)
            return 0;
        QTimer::singleShot(0, [] { tivra::app::relaunchApplication(); });
        return QCoreApplication::exec();
    }
    return 2;
}

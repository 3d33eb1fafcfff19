#include "data/lsmanager.h"

#include "core/background.h"
#include "core/damagedfile.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/profile.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/logcategories.h"
#include "data/notecontentindex.h"
#include "data/notelistcd.h"
#include "data/openeddocuments.h"
#include "data/recentlydeleted.h"
#include "data/storeschema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QObject>

namespace tivra::data {

QString LSManager::storePath() {
    return core::Profile::dataFile(storeName + QStringLiteral(".sqlite"));
}

namespace {

LSManager* sharedManager = nullptr;
QString notice;

std::unique_ptr<StoreContext> openStore(StoreContext::Access access, core::Error* error,
                                        const std::function<void(const core::Error&)>& whileDamaged = {}) {
    return StoreContext::open(LSManager::storePath(), &StoreSchema::notes(),
                              {FolderListCD::entityName, NoteListCD::entityName}, error, access,
                              whileDamaged);
}

/// The app's opening: never fails, never stops the program.
std::unique_ptr<StoreContext> openRecovering() {
    QString kept;
    auto keepAside = [&kept](const core::Error& damage) {
        QFile::remove(LSManager::damageMarkPath());
        const core::Result<QString> moved = core::DamagedFile::keepAside(LSManager::storePath());
        if (!moved.isSuccess()) {
            core::Log::line(lcStore(), QStringLiteral("LSManager"),
                            QStringLiteral("Damaged store %1 (%2) could not be kept aside: %3")
                                .arg(LSManager::storePath(), damage.localizedDescription(),
                                     moved.error().localizedDescription()));
            return;
        }
        kept = moved.value();
        core::Log::line(lcStore(), QStringLiteral("LSManager"),
                        QStringLiteral("Damaged store kept as %1 (%2); starting with an empty store")
                            .arg(kept, damage.localizedDescription()));
        notice = QObject::tr(
                     "Your notes store could not be read. It was kept as %1 and Tivra Note started with an "
                     "empty store.")
                     .arg(kept);
    };
    core::Error error;
    if (QFileInfo::exists(LSManager::damageMarkPath())) {
        // The last run found damage in the open store and stopped writing to it: it goes aside
        // now, before anything opens it.
        QFile mark(LSManager::damageMarkPath());
        const QString found = mark.open(QIODevice::ReadOnly) ? QString::fromUtf8(mark.read(1000)) : QString();
        mark.close();
        if (QFileInfo::exists(LSManager::storePath()))
            keepAside(core::Error::component(QStringLiteral("LSManager"), found));
        else
            QFile::remove(LSManager::damageMarkPath());
    }
    if (auto context = openStore(StoreContext::Access::ReadWrite, &error, keepAside)) {
        if (context->isReadOnly()) {
            core::Log::line(lcStore(), QStringLiteral("LSManager"),
                            QStringLiteral("The store %1 cannot be written; it is opened read-only")
                                .arg(LSManager::storePath()));
            const QString more = notice.isEmpty() ? QString() : notice + QLatin1Char(' ');
            notice = more + QObject::tr("Your notes store %1 cannot be written (it is read-only). Your "
                                        "notes can be read, but changes cannot be saved.")
                                .arg(LSManager::storePath());
        }
        return context;
    }
    if (!kept.isEmpty()) {
        if (auto context = openStore(StoreContext::Access::ReadWrite, &error))
            return context;
    }
    // Nothing on disk can be used: this run keeps its notes in memory and the file stays as it is.
    core::Log::line(
        lcStore(), QStringLiteral("LSManager"),
        QStringLiteral("Unable to load LSManager >>>> %1; notes are kept in memory until the app quits")
            .arg(error.localizedDescription()));
    notice = QObject::tr("Your notes store %1 could not be opened (%2). Notes written now are not kept after "
                         "Tivra Note quits.")
                 .arg(LSManager::storePath(), error.localizedDescription());
    return StoreContext::open(QStringLiteral(":memory:"), &StoreSchema::notes(),
                              {FolderListCD::entityName, NoteListCD::entityName}, &error);
}

/// Writes what the store's writer was handed before the program ends.
void finishWrites() {
    if (sharedManager)
        sharedManager->viewContext().waitForWriter();
}

/// Large writes go to a writer thread; a store in memory has no second connection, and then
/// they run on the main context as everything else.
void startWriter(StoreContext& context) {
    if (context.path() == QLatin1String(":memory:"))
        return;
    core::Error error;
    if (!context.startWriter(&StoreSchema::notes(), &error)) {
        core::Log::line(lcStore(), QStringLiteral("LSManager"),
                        QStringLiteral("No writer thread (%1); large writes run on the main thread")
                            .arg(error.localizedDescription()));
        return;
    }
    qAddPostRoutine(finishWrites);
}

} // namespace

bool LSManager::open(Opening opening, core::Error* error) {
    if (sharedManager)
        return true;
    std::unique_ptr<StoreContext> context;
    if (opening == Opening::RecoverDamage) {
        context = openRecovering();
    } else {
        const auto access =
            opening == Opening::ReadOnly ? StoreContext::Access::ReadOnly : StoreContext::Access::ReadWrite;
        if (opening == Opening::ReportDamage) {
            // A write into a store with damaged pages may spread the damage or lose what it wrote:
            // a command that writes checks the whole store first, read-only, before anything
            // (even the schema) is written.
            QStringList createdCompanions;
            for (const QString& companion :
                 {storePath() + QStringLiteral("-wal"), storePath() + QStringLiteral("-shm")}) {
                if (!QFileInfo::exists(companion))
                    createdCompanions << companion;
            }
            auto reader = openStore(StoreContext::Access::ReadOnly, error);
            if (!reader)
                return false;
            core::Error damage;
            const bool sound = reader->checkIntegrity(&damage);
            reader.reset();
            if (!sound) {
                // The profile is left as it was found.
                for (const QString& companion : std::as_const(createdCompanions))
                    QFile::remove(companion);
                if (error) {
                    *error = damage;
                    error->description = QStringLiteral("The store at %1 could not be opened: %2")
                                             .arg(storePath(), damage.description);
                }
                return false;
            }
        }
        context = openStore(access, error);
        if (!context)
            return false;
    }
    if (opening != Opening::ReadOnly) {
        core::Log::line(lcStore(), QStringLiteral("LSManager Initialized"));
        startWriter(*context);
    }
    sharedManager = new LSManager(std::move(context));
    return true;
}

LSManager& LSManager::shared() {
    if (!sharedManager)
        open(Opening::RecoverDamage, nullptr);
    return *sharedManager;
}

bool LSManager::sharedIsReadOnly() {
    return sharedManager && sharedManager->isReadOnly();
}

QString LSManager::openingNotice() {
    return notice;
}

LSManager::LSManager(std::unique_ptr<StoreContext> context) : m_context(std::move(context)) {}

QString LSManager::damageMarkPath() {
    return storePath() + QStringLiteral(".damage-found");
}

void LSManager::checkIntegrityInBackground(core::Completion<void> done) {
    const QString path = m_context->path();
    if (path == QLatin1String(":memory:"))
        return core::performOnMain([done = std::move(done)] { done(core::Result<void>::success()); });
    const QStringList entities = m_context->entityNames();
    core::performInBackground(
        [path, entities] {
            // A connection of the worker's own, closed again on the worker.
            core::Error error;
            auto reader = StoreContext::open(path, &StoreSchema::notes(), entities, &error,
                                             StoreContext::Access::ReadOnly);
            if (reader && reader->checkIntegrity(&error))
                return core::Result<void>::success();
            return core::Result<void>::failure(error);
        },
        [this, path, done = std::move(done)](core::Result<void> checked) {
            if (checked.isSuccess() || !StoreContext::isDamage(checked.error())) {
                if (!checked.isSuccess())
                    core::Log::line(lcStore(), QStringLiteral("LSManager"),
                                    QStringLiteral("The integrity check of %1 did not run: %2")
                                        .arg(path, checked.error().localizedDescription()));
                return done(checked);
            }
            // What is written now could be lost with the damaged pages, or damage more of them:
            // this run writes no more, and the next start keeps the file aside whole (with its
            // -wal), as it does with a store that does not open.
            m_context->waitForWriter();
            m_context->refuseWrites(checked.error());
            QFile mark(damageMarkPath());
            if (!mark.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                mark.write(checked.error().localizedDescription().toUtf8()) < 0)
                core::Log::line(lcStore(), QStringLiteral("LSManager"),
                                QStringLiteral("The damage mark %1 could not be written: %2")
                                    .arg(damageMarkPath(), mark.errorString()));
            mark.close();
            core::Log::line(lcStore(), QStringLiteral("LSManager"),
                            QStringLiteral("Damaged store %1 (%2); no more changes are written to it, and it "
                                           "is kept aside at the next start")
                                .arg(path, checked.error().localizedDescription()));
            done(checked);
        });
}

void LSManager::resetLocalStore(core::Completion<void> completion) {
    auto finish = [completion](core::Result<void> result) {
        core::performOnMain([completion, result] { completion(result); });
    };
    auto failed = [&finish](const core::Error& error) { finish(core::Result<void>::failure(error)); };
    for (const QString& entity : m_context->entityNames()) {
        core::Error error;
        if (!m_context->batchDelete(entity, &error))
            return failed(error);
    }
    core::Error error;
    // Nothing is left to send for records that are gone.
    if (!m_context->write(QStringLiteral("DELETE FROM CloudPendingChange"), {}, &error) ||
        !m_context->write(OpenedDocuments::clearStatement(), {}, &error))
        return failed(error);
    // Nor any copy of their words for searching, nor any deleted note.
    for (const QString& sql : NoteContentIndex::clearStatements() + RecentlyDeleted::clearStatements()) {
        if (!m_context->write(sql, {}, &error))
            return failed(error);
    }
    if (!m_context->save(&error))
        return failed(error);
    core::Settings::shared().removeAll();
    finish(core::Result<void>::success());
}

} // namespace tivra::data

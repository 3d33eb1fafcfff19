/*
 * Owns the process-wide client and forwards its calls to a ClientCore, which does the work. The
 * first use of the shared client loads the configuration and registers a routine that stores seen
 * documents and releases the write lease when the application ends. An unusable configuration
 * still yields a client, but one without a write queue, so the queue calls here test for null
 * first.
 */
#include "sync/firestore/client.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "core/profile.h"
#include "sync/firestore/documentcache.h"
#include "sync/firestore/logcategories.h"
#include "sync/firestore/writequeue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tivra::sync::firestore {

namespace {
// Set once and never deleted, so ~ClientCore does not run for it; the post routine below does that
// closing work instead.
Client* sharedClient = nullptr;
} // namespace

Client& Client::shared() {
    if (!sharedClient)
        configureDefault();
    return *sharedClient;
}

void Client::configureDefault() {
    // A second call changes nothing, so the configuration problem is logged once and one post
    // routine is registered.
    if (sharedClient)
        return;
    Configuration configuration = Configuration::load();
    if (!configuration.isUsable())
        core::Log::line(
            lcFirestore(), QStringLiteral("Firestore"),
            QStringLiteral("Cloud sync is unavailable (%1); notes and folders stay on this machine")
                .arg(configuration.problem));
    sharedClient = new Client(std::move(configuration), core::Profile::dataFile(pendingWritesFileName));
    // The shared client lives as long as the process; what it has seen is stored before the end,
    // and its lease on the pending writes (a lock file) is given back, which removes the file.
    qAddPostRoutine([] {
        if (!sharedClient)
            return;
        sharedClient->m_core->storeSeenDocuments();
        sharedClient->m_core->releaseWrites();
    });
}

Client::Client(Configuration configuration)
    : m_core(std::make_shared<ClientCore>(std::move(configuration), QString())) {}

Client::Client(Configuration configuration, const QString& pendingWritesFile)
    : m_core(std::make_shared<ClientCore>(std::move(configuration), pendingWritesFile)) {}

CollectionReference Client::collection(const QString& name) const {
    return CollectionReference(m_core, name);
}

void Client::setIdToken(const QString& token) {
    m_core->setIdToken(token);
}

int Client::pendingWriteCount() const {
    // Without a queue commit refuses writes outright, so zero is the true count.
    return m_core->writeQueue() ? m_core->writeQueue()->pendingCount() : 0;
}

bool Client::keepsPendingWritesDurably() const {
    return m_core->writeQueue() && m_core->writeQueue()->storeProblem().isEmpty();
}

void Client::closeFiles() {
    m_core->closeFiles();
}

// Names are built, not looked up, for the two databases: four suffixes each give eight paths,
// whether or not the files exist. A caller that deletes them must expect some to be absent.
QStringList Client::filesBeside(const QString& pendingWritesFile) {
    const QFileInfo pending(pendingWritesFile);
    const QDir dir = pending.dir();
    QStringList files;
    for (const QString& database : {pending.fileName(), DocumentCache::fileName})
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            files << dir.filePath(database + QLatin1String(suffix));
    // Lease names vary in the part after "writer-", so these are found by listing the directory.
    const QString leases = pending.fileName() + QStringLiteral(".writer-*.lock");
    for (const QString& lease : dir.entryList({leases}, QDir::Files | QDir::Hidden))
        files << dir.filePath(lease);
    return files;
}

// With no queue there is nothing to wait for, yet `done` is still posted to the main thread rather
// than called here.
void Client::waitForPendingWrites(std::function<void()> done) const {
    if (m_core->writeQueue())
        m_core->writeQueue()->waitForPendingWrites(std::move(done));
    else
        core::performOnMain(std::move(done));
}

} // namespace tivra::sync::firestore

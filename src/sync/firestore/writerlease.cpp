#include "sync/firestore/writerlease.h"

#include "core/log.h"
#include "sync/firestore/logcategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace tivra::sync::firestore {

namespace {
bool isWriterName(const QString& name) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(name).hasMatch();
}
} // namespace

WriterLease::WriterLease(const QString& storePath)
    : m_storePath(storePath), m_name(QUuid::createUuid().toString(QUuid::Id128)) {
    m_lock = std::make_unique<QLockFile>(lockPath(m_name));
    // Held for the life of the process: only a lease whose process has ended is stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        QFile::setPermissions(lockPath(m_name), QFile::ReadOwner | QFile::WriteOwner);
    else
        core::Log::line(lcFirestore(), QStringLiteral("Firestore"),
                        QStringLiteral("Cannot take the lease %1 on the pending cloud writes (error %2)")
                            .arg(lockPath(m_name))
                            .arg(int(m_lock->error())));
    removeEndedLeases();
}

void WriterLease::removeEndedLeases() const {
    const QFileInfo store(m_storePath);
    const QString prefix = store.fileName() + QStringLiteral(".writer-");
    const QString suffix = QStringLiteral(".lock");
    const QStringList files =
        store.dir().entryList({prefix + QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden);
    for (const QString& file : files) {
        const QString name = file.mid(prefix.size(), file.size() - prefix.size() - suffix.size());
        // Taking a free lease and letting it go removes its file.
        if (isWriterName(name))
            isAbandoned(name);
    }
}

WriterLease::~WriterLease() = default;

QString WriterLease::lockPath(const QString& name) const {
    return m_storePath + QStringLiteral(".writer-") + name + QStringLiteral(".lock");
}

bool WriterLease::isAbandoned(const QString& name) const {
    if (name == m_name)
        return false;
    // A name read from the file never becomes part of a path unless it has the form we make.
    if (!isWriterName(name))
        return true;
    QLockFile other(lockPath(name));
    other.setStaleLockTime(0);
    if (!other.tryLock(0))
        return false;
    other.unlock();
    return true;
}

} // namespace tivra::sync::firestore

#include "core/profilelock.h"

#include "core/profile.h"

#include <QFile>
#include <QLockFile>

#include <algorithm>

namespace tivra::core {

ProfileLock::ProfileLock() : ProfileLock(Profile::dataFile(QString::fromLatin1(fileName))) {}

ProfileLock::ProfileLock(const QString& path) : m_path(path), m_lock(std::make_unique<QLockFile>(path)) {
    // Held for the life of the process: only the lock of a process that has ended is stale,
    // however long ago it was taken.
    m_lock->setStaleLockTime(0);
}

ProfileLock::~ProfileLock() {
    release();
}

bool ProfileLock::take(std::chrono::milliseconds wait) {
    if (m_lock->isLocked())
        return true;
    m_holder = 0;
    m_inUse = false;
    if (m_lock->tryLock(std::max(wait, std::chrono::milliseconds(0)))) {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }
    m_inUse = m_lock->error() == QLockFile::LockFailedError;
    qint64 pid = 0;
    QString hostName;
    QString application;
    if (m_lock->getLockInfo(&pid, &hostName, &application))
        m_holder = pid;
    return false;
}

bool ProfileLock::isHeld() const {
    return m_lock->isLocked();
}

void ProfileLock::release() {
    m_lock->unlock();
}

} // namespace tivra::core

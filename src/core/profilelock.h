#pragma once

#include <QString>

#include <chrono>
#include <memory>

class QLockFile;

namespace tivra::core {

/// The app's claim on its profile: a lock file in the profile directory, held for the whole life
/// of the process, so that two app processes never write one profile and revert each other's
/// saves. The lock of a process that has ended without letting go (a crash, a kill) is taken over;
/// the system's own file lock keeps a live holder's lock from being taken away. The command-line
/// tool does not take it (see the README).
class ProfileLock final {
public:
    /// The lock file's name in the profile directory.
    static constexpr const char* fileName = "tivra-note.lock";

    /// A lock on the profile of `Profile::dataDirectory()`; not taken yet.
    ProfileLock();
    /// A lock at `path`, for tests.
    explicit ProfileLock(const QString& path);
    /// Lets go of the lock when held (its file goes).
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    /// Takes the lock, waiting at most `wait` for the process that holds it to end. True when
    /// this process holds it now.
    bool take(std::chrono::milliseconds wait);
    /// True while this process holds the lock.
    bool isHeld() const;
    /// True when `take` last failed because another live process holds the lock; false when it
    /// failed because the lock file could not be made (a profile this user cannot write to).
    bool isInUse() const { return m_inUse; }
    /// Lets go of the lock now.
    void release();
    /// The process that held the lock when `take` last failed; 0 when not known.
    qint64 holder() const { return m_holder; }
    /// The path of the lock file.
    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    qint64 m_holder = 0;
    bool m_inUse = false;
};

} // namespace tivra::core

#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace tivra::sync::firestore {

/// This process's claim on the writes it queues in a pending writes file that other processes of
/// the same profile (the app, the command-line tool) share: a lock file named after a random
/// writer name, held for as long as the lease lives. Another process sends only the writes of
/// writers whose lease is gone, so no write is sent by two processes at once.
class WriterLease final {
public:
    /// Takes a lease beside `storePath` under a new name, and clears away the leases of ended writers.
    explicit WriterLease(const QString& storePath);
    ~WriterLease();
    WriterLease(const WriterLease&) = delete;
    WriterLease& operator=(const WriterLease&) = delete;

    /// The writer name of this process's rows.
    QString name() const { return m_name; }
    /// True when the writer `name` no longer runs: its lease is free, or the name is not one this
    /// program makes (rows from before leases existed, a damaged file).
    bool isAbandoned(const QString& name) const;

private:
    QString lockPath(const QString& name) const;
    /// Removes the lease files of writers that have ended.
    void removeEndedLeases() const;

    QString m_storePath;
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace tivra::sync::firestore

#pragma once

#include "sync/firestore/collectionreference.h"

#include <QStringList>

namespace tivra::sync::firestore {

/// The cloud document database client. The program uses one shared client, configured once at
/// launch; tests may make their own.
///
/// Writes behave as with the hosted client library: each shows in this process's live listeners
/// at once (its documents flagged `hasPendingWrites()`), is queued in the order it was made and
/// sent once the server can be reached; its completion runs when the server acknowledges or
/// refuses it. A refused write is reported to its completion (logged here when it has none) and
/// removed from the listeners' view again; a write that cannot reach the server stays queued and is tried
/// again with a growing pause. With a pending writes file, the queue is on disk before the write call returns
/// and a client made later over the same file sends what is left, in order.
class Client final {
public:
    /// The name of the pending writes file in the profile directory.
    static inline const QString pendingWritesFileName = QStringLiteral("cloud_pending.sqlite");

    /// The shared client; made from `Configuration::load()` on first use, with its pending writes
    /// file in the profile directory.
    static Client& shared();
    /// Makes the shared client with its default configuration. When that configuration cannot be
    /// used, writes one log line saying why; the program then keeps working on the local store.
    static void configureDefault();

    /// A client whose queued writes live in memory only (lost when the process ends).
    explicit Client(Configuration configuration);
    /// A client whose queued writes are kept in the SQLite file `pendingWritesFile` until the
    /// server acknowledges them; writes a previous client left there are sent first, once an ID
    /// token is set (they were made by a signed-in user).
    Client(Configuration configuration, const QString& pendingWritesFile);

    /// True when the configuration is usable.
    bool isConfigured() const { return m_core->isConfigured(); }
    const Configuration& configuration() const { return m_core->configuration(); }
    /// The collection with the given name.
    CollectionReference collection(const QString& name) const;
    /// The signed-in user's ID token, sent as bearer with every later call (empty: none).
    void setIdToken(const QString& token);
    /// True when an ID token is set (writes are only sent with one).
    bool hasIdToken() const { return m_core->hasIdToken(); }

    /// The number of writes the server has neither acknowledged nor refused yet.
    int pendingWriteCount() const;
    /// True when a write is on disk once its write call returns ("durably queued"); false for a
    /// client without a usable pending writes file.
    bool keepsPendingWritesDurably() const;
    /// Runs `done` on the main thread once every write made before this call has been
    /// acknowledged or refused by the server; at once when there is none. Waits as long as the
    /// server cannot be reached.
    void waitForPendingWrites(std::function<void()> done) const;

    /// Lets go of the files on disk for the rest of the process, so they can be deleted: sends
    /// nothing more, closes the pending writes file (its writes stay in it) and gives up this
    /// process's lease on them, and closes the document cache without storing what it has not
    /// stored yet, now or at the end of the process. Writes made afterwards stay in memory and are
    /// never sent; reads made offline find nothing.
    void closeFiles();
    /// The files a client over `pendingWritesFile` keeps: that file, the document cache beside it,
    /// their SQLite journals, and the writer leases that exist now.
    static QStringList filesBeside(const QString& pendingWritesFile);

private:
    std::shared_ptr<ClientCore> m_core;
};

} // namespace tivra::sync::firestore

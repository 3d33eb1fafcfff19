#pragma once

#include "sync/firestore/collectionreference.h"

namespace tivra::sync::firestore {

/// The cloud document database client. The program uses one shared client, configured once at
/// launch; tests may make their own.
class Client final {
public:
    /// The shared client; made from `Configuration::load()` on first use.
    static Client& shared();
    /// Makes the shared client with its default configuration. When that configuration cannot be
    /// used, writes one log line saying why; the program then keeps working on the local store.
    static void configureDefault();

    explicit Client(Configuration configuration);

    /// True when the configuration is usable.
    bool isConfigured() const { return m_core->isConfigured(); }
    const Configuration& configuration() const { return m_core->configuration(); }
    /// The collection with the given name.
    CollectionReference collection(const QString& name) const;
    /// The signed-in user's ID token, sent as bearer with every later call (empty: none).
    void setIdToken(const QString& token);

private:
    std::shared_ptr<ClientCore> m_core;
};

} // namespace tivra::sync::firestore

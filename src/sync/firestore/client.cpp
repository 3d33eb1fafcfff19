#include "sync/firestore/client.h"

#include "core/log.h"

namespace tivra::sync::firestore {

namespace {
Client* sharedClient = nullptr;
} // namespace

Client& Client::shared() {
    if (!sharedClient)
        configureDefault();
    return *sharedClient;
}

void Client::configureDefault() {
    if (sharedClient)
        return;
    Configuration configuration = Configuration::load();
    if (!configuration.isUsable())
        core::Log::line(QStringLiteral("Firestore"),
                        QStringLiteral("Cloud sync is unavailable (%1); notes and folders stay on this machine")
                            .arg(configuration.problem));
    sharedClient = new Client(std::move(configuration));
}

Client::Client(Configuration configuration) : m_core(std::make_shared<ClientCore>(std::move(configuration))) {}

CollectionReference Client::collection(const QString& name) const {
    return CollectionReference(m_core, name);
}

void Client::setIdToken(const QString& token) {
    m_core->setIdToken(token);
}

} // namespace tivra::sync::firestore

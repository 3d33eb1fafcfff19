#pragma once

#include "sync/firestore/configuration.h"

#include "google/firestore/v1/firestore.grpc.pb.h"

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>

namespace tivra::sync::firestore {

/// The gRPC channel to the database: plaintext to the emulator, TLS to the hosted service, and the
/// per-call metadata (database routing, the user's ID token as bearer). Thread-safe.
class Connection final {
public:
    explicit Connection(Configuration configuration);

    const Configuration& configuration() const { return m_configuration; }
    /// The stub for calls; shared by all threads.
    google::firestore::v1::Firestore::Stub& stub() { return *m_stub; }
    /// A context for one call, with the metadata and, when given, a deadline.
    std::unique_ptr<grpc::ClientContext>
    newContext(std::chrono::seconds deadline = std::chrono::seconds(0)) const;
    /// "projects/P/databases/(default)/documents".
    std::string documentsRoot() const;
    /// The user's ID token sent as bearer with every call (empty: none).
    void setIdToken(const QString& token);
    /// True when a bearer token is set.
    bool hasIdToken() const;
    /// The user the token was issued to (its "user_id" claim); empty without a readable token.
    QString userId() const;

private:
    Configuration m_configuration;
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<google::firestore::v1::Firestore::Stub> m_stub;
    mutable std::mutex m_mutex;
    std::string m_idToken;
    QString m_userId;
};

} // namespace tivra::sync::firestore

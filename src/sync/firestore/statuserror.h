#pragma once

#include "core/error.h"

#include <grpcpp/support/status.h>

namespace tivra::sync::firestore {

/// The errors of the cloud database client.
class StatusError final {
public:
    /// The domain of every error the client reports.
    static inline const QString domain = QStringLiteral("FIRFirestoreErrorDomain");
    /// A failed call's status as an error: the gRPC code as code, its message as description.
    static core::Error fromStatus(const grpc::Status& status);
    /// An error the client raises itself (code 2, unknown, like the hosted client's own failures).
    static core::Error make(int code, const QString& description);
    /// True for failures that go away by themselves (server unreachable, overloaded).
    static bool isTransient(grpc::StatusCode code);
};

} // namespace tivra::sync::firestore

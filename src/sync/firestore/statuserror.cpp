/*
 * Builds the client's errors from gRPC statuses or plain codes, and sorts out which status codes
 * are worth retrying.
 */
#include "sync/firestore/statuserror.h"

namespace tivra::sync::firestore {

core::Error StatusError::fromStatus(const grpc::Status& status) {
    QString message = QString::fromStdString(status.error_message());
    // A status without text still gets a description: code 14 gives "The operation failed with
    // status 14".
    if (message.isEmpty())
        message = QStringLiteral("The operation failed with status %1").arg(int(status.error_code()));
    return make(int(status.error_code()), message);
}

core::Error StatusError::make(int code, const QString& description) {
    return core::Error{domain, code, description, {}};
}

// Other codes, such as PERMISSION_DENIED or NOT_FOUND, give false.
bool StatusError::isTransient(grpc::StatusCode code) {
    return code == grpc::StatusCode::UNAVAILABLE || code == grpc::StatusCode::DEADLINE_EXCEEDED ||
           code == grpc::StatusCode::RESOURCE_EXHAUSTED || code == grpc::StatusCode::ABORTED ||
           code == grpc::StatusCode::INTERNAL || code == grpc::StatusCode::UNKNOWN;
}

} // namespace tivra::sync::firestore

/*
 * Turns encoded records into document fields and reports, in one form, the two failures that can
 * come before a write is queued.
 */
#include "sync/cloudwrite.h"

#include "core/log.h"
#include "core/mainqueue.h"

namespace tivra::sync {

firestore::DocumentData CloudWrite::toDocumentData(const core::OrderedFields& fields) {
    firestore::DocumentData data;
    for (const auto& [key, value] : fields)
        data.insert(key, value);
    return data;
}

// The completion is copied into the posted call, so the caller's reference may end first; an empty
// one is accepted.
void CloudWrite::refuseWithoutUser(const QString& domain, const data::Completion<bool>& completion) {
    core::Log::line(domain, noUserDescription);
    core::performOnMain([domain, completion] {
        if (completion)
            completion(data::Result<bool>::failure(core::Error::component(domain, noUserDescription)));
    });
}

// Unlike refuseWithoutUser, this runs the completion before it returns, so callers must be ready
// for it inside their own call.
void CloudWrite::reportUnbuildable(const QString& domain, const QString& reason, const data::Completion<bool>& completion) {
    core::Log::line(QStringLiteral("Error converting to dictionary: ") + reason);
    if (completion)
        completion(data::Result<bool>::failure(core::Error::component(domain)));
}

} // namespace tivra::sync

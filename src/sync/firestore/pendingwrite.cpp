#include "sync/firestore/pendingwrite.h"

#include "sync/firestore/valuecodec.h"

namespace tivra::sync::firestore {

bool PendingWrite::isCreate() const {
    return write.has_update() && write.has_current_document() &&
           write.current_document().condition_type_case() == google::firestore::v1::Precondition::kExists &&
           !write.current_document().exists();
}

std::optional<DocumentData> PendingWrite::applyTo(const std::optional<DocumentData>& before) const {
    if (write.operation_case() == google::firestore::v1::Write::kDelete)
        return std::nullopt;
    if (!write.has_update())
        return before;
    const DocumentData fields = ValueCodec::toData(write.update().fields());
    if (!write.has_update_mask())
        return fields;
    // A masked update changes only the given fields of an existing document; the server refuses
    // it when the document does not exist, so nothing shows in that case.
    if (!before)
        return std::nullopt;
    DocumentData after = *before;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        after.insert(it.key(), it.value());
    return after;
}

qint64 toMicros(const google::protobuf::Timestamp& timestamp) {
    return qint64(timestamp.seconds()) * 1000000 + timestamp.nanos() / 1000;
}

} // namespace tivra::sync::firestore

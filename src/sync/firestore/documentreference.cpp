/*
 * Turns updates and deletions of one document into Firestore write messages and passes them to the
 * shared client core, which takes the completion too.
 */
#include "sync/firestore/documentreference.h"

#include "sync/firestore/valuecodec.h"

#include "google/firestore/v1/write.pb.h"

namespace tivra::sync::firestore {

DocumentReference::DocumentReference(std::shared_ptr<ClientCore> core, QString path)
    : m_core(std::move(core)), m_path(std::move(path)) {}

QString DocumentReference::documentID() const {
    return m_path.section(QLatin1Char('/'), -1);
}

void DocumentReference::updateData(const DocumentData& data, WriteCompletion completion) const {
    google::firestore::v1::Write write;
    write.mutable_update()->set_name(m_core->documentName(m_path));
    ValueCodec::fill(data, write.mutable_update()->mutable_fields());
    // The mask limits the write to these fields. Without it the server would replace the whole
    // document and drop the fields not sent.
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        write.mutable_update_mask()->add_field_paths(ValueCodec::fieldPath(it.key()));
    // Without this precondition an update to a missing document would create it.
    write.mutable_current_document()->set_exists(true);
    m_core->commit(write, m_path, std::move(completion));
}

void DocumentReference::deleteDocument(WriteCompletion completion) const {
    google::firestore::v1::Write write;
    write.set_delete_(m_core->documentName(m_path));
    m_core->commit(write, m_path, std::move(completion));
}

} // namespace tivra::sync::firestore

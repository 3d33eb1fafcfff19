/*
 * Names documents within a collection and queues the creation of new ones under identifiers chosen
 * on this machine.
 */
#include "sync/firestore/collectionreference.h"

#include "sync/firestore/valuecodec.h"

#include "google/firestore/v1/write.pb.h"

#include <QRandomGenerator>

namespace tivra::sync::firestore {

namespace {
QString autoId() {
    // 26 + 26 + 10 gives 62 characters; bounded(62) yields 0 to 61, so the terminating zero is
    // never picked.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 20; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
    return id;
}
} // namespace

CollectionReference::CollectionReference(std::shared_ptr<ClientCore> core, const QString& name)
    : Query(std::move(core), QueryDescription{name, {}}) {}

DocumentReference CollectionReference::addDocument(const DocumentData& data,
                                                   WriteCompletion completion) const {
    DocumentReference reference = document(autoId());
    google::firestore::v1::Write write;
    write.mutable_update()->set_name(m_core->documentName(reference.path()));
    ValueCodec::fill(data, write.mutable_update()->mutable_fields());
    // Makes the server refuse the write if the identifier is already taken, instead of overwriting
    // that document.
    write.mutable_current_document()->set_exists(false);
    m_core->commit(write, reference.path(), std::move(completion));
    return reference;
}

// Only builds the path, such as "Notes/a1"; nothing is created or looked up.
DocumentReference CollectionReference::document(const QString& id) const {
    return DocumentReference(m_core, m_description.collection + QLatin1Char('/') + id);
}

} // namespace tivra::sync::firestore

#include "sync/cloudcollection.h"

namespace tivra::sync {

namespace {
const QString idField = QStringLiteral("id");
const QString userIdField = QStringLiteral("userId");
} // namespace

CloudCollection::CloudCollection(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

firestore::CollectionReference CloudCollection::collection() const {
    return firestore::Client::shared().collection(m_name);
}

firestore::Query CloudCollection::matching(const QString& id, const QString& userId) const {
    return collection().whereField(idField, id).whereField(userIdField, userId);
}

bool CloudCollection::isConfigured() const {
    return firestore::Client::shared().isConfigured();
}

data::Completion<bool> CloudCollection::tracked(data::Completion<bool> completion) {
    ++m_pendingWrites;
    emit pendingWritesChanged();
    return [this, completion = std::move(completion)](const data::Result<bool>& result) {
        --m_pendingWrites;
        if (completion)
            completion(result);
        emit pendingWritesChanged();
    };
}

void CloudCollection::add(const firestore::DocumentData& data, data::Completion<bool> completion) {
    auto done = tracked(std::move(completion));
    collection().addDocument(data, [done](const std::optional<core::Error>& error) {
        done(error ? data::Result<bool>::failure(*error) : data::Result<bool>::success(true));
    });    emit writeQueued();
}

void CloudCollection::updateFirst(const QString& id, const QString& userId, const firestore::DocumentData& data,
                                  const core::Error& noMatch, data::Completion<bool> completion) {
    auto done = tracked(std::move(completion));
    matching(id, userId).getDocuments(
        [this, data, noMatch, done](const QList<firestore::DocumentSnapshot>& documents,
                                    const std::optional<core::Error>& error) {
            if (error)
                return done(data::Result<bool>::failure(*error));
            if (documents.isEmpty())
                return done(data::Result<bool>::failure(noMatch));
            collection().document(documents.first().documentID()).updateData(
                data, [done](const std::optional<core::Error>& writeError) {
                    done(writeError ? data::Result<bool>::failure(*writeError) : data::Result<bool>::success(true));
                });
            emit writeQueued();
        });
}

void CloudCollection::deleteFirst(const QString& id, const QString& userId, data::Completion<bool> completion) {
    auto done = tracked(std::move(completion));
    matching(id, userId).getDocuments(
        [this, done](const QList<firestore::DocumentSnapshot>& documents, const std::optional<core::Error>& error) {
            if (error)
                return done(data::Result<bool>::failure(*error));
            if (documents.isEmpty())
                return done(data::Result<bool>::success(false));
            collection().document(documents.first().documentID()).deleteDocument(
                [done](const std::optional<core::Error>& writeError) {
                    done(writeError ? data::Result<bool>::failure(*writeError) : data::Result<bool>::success(true));
                });
            emit writeQueued();
        });
}

firestore::ListenerRegistration CloudCollection::listen(const QString& userId, firestore::SnapshotHandler handler) {
    return collection().whereField(userIdField, userId).addSnapshotListener(std::move(handler));
}

} // namespace tivra::sync

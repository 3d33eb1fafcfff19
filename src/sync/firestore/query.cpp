/*
 * Builds query descriptions and passes them to the shared ClientCore, which does the reading and
 * listening. Adding a filter yields a new query and leaves the one it was called on as it was.
 */
#include "sync/firestore/query.h"

namespace tivra::sync::firestore {

Query::Query(std::shared_ptr<ClientCore> core, QueryDescription description)
    : m_core(std::move(core)), m_description(std::move(description)) {}

// Works on a copy of the description, so several queries can be refined from one base.
Query Query::whereField(const QString& field, const QVariant& isEqualTo) const {
    QueryDescription description = m_description;
    description.equalities.append({field, isEqualTo});
    return Query(m_core, description);
}

void Query::getDocuments(ReadCompletion completion) const {
    m_core->runQuery(m_description, std::move(completion));
}

ListenerRegistration Query::addSnapshotListener(SnapshotHandler handler) const {
    return ListenerRegistration(m_core->listen(m_description, std::move(handler)));
}

} // namespace tivra::sync::firestore

/*
 * Holds one document's path, fields and update time as plain values, with typed access to text.
 */
#include "sync/firestore/documentsnapshot.h"

namespace tivra::sync::firestore {

DocumentSnapshot::DocumentSnapshot(QString path, DocumentData data, QString updateTime)
    : m_path(std::move(path)), m_data(std::move(data)), m_updateTime(std::move(updateTime)) {}

QString DocumentSnapshot::documentID() const {
    return m_path.section(QLatin1Char('/'), -1);
}

// Numbers and Booleans are not converted: a field holding 5 gives an empty string, not "5".
QString DocumentSnapshot::stringValue(const QString& field) const {
    const QVariant value = m_data.value(field);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace tivra::sync::firestore

#pragma once

#include <QString>
#include <QVariantMap>

namespace tivra::sync::firestore {

/// The data a write sends: field name → value (text, Boolean, number, null, list or map).
using DocumentData = QVariantMap;

/// One document as read: its path inside the database ("Collection/id") and its fields.
/// Text fields are QString; other kinds keep their own type, and kinds this program never writes
/// (references, geo points) read as a null QVariant.
class DocumentSnapshot final {
public:
    DocumentSnapshot() = default;
    DocumentSnapshot(QString path, DocumentData data, QString updateTime);

    /// "Collection/id".
    QString path() const { return m_path; }
    /// The document's identifier: the last segment of its path.
    QString documentID() const;
    /// All fields.
    const DocumentData& data() const { return m_data; }
    /// The text of a field; empty when the field is missing or is not text.
    QString stringValue(const QString& field) const;
    /// The server's last update time (RFC 3339); empty for a write not yet acknowledged.
    QString updateTime() const { return m_updateTime; }

    bool operator==(const DocumentSnapshot& other) const = default;

private:
    QString m_path;
    DocumentData m_data;
    QString m_updateTime;
};

} // namespace tivra::sync::firestore

#pragma once

#include "sync/firestore/documentsnapshot.h"

#include "google/firestore/v1/document.pb.h"

namespace tivra::sync::firestore {

/// Converts between the program's field values and the Firestore wire values.
class ValueCodec final {
public:
    /// A wire value as a QVariant (text as QString, integers as qint64, timestamps as UTC QDateTime;
    /// references and geo points as a null QVariant).
    static QVariant toVariant(const google::firestore::v1::Value& value);
    /// A QVariant as a wire value; unsupported kinds become null.
    static google::firestore::v1::Value toValue(const QVariant& value);
    /// All fields of a wire document.
    static DocumentData
    toData(const google::protobuf::Map<std::string, google::firestore::v1::Value>& fields);
    /// Fills a wire document's fields.
    static void fill(const DocumentData& data,
                     google::protobuf::Map<std::string, google::firestore::v1::Value>* fields);
    /// A field name as a field path: plain identifiers as they are, others in backquotes.
    static std::string fieldPath(const QString& field);
};

} // namespace tivra::sync::firestore

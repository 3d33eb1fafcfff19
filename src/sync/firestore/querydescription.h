#pragma once

#include "sync/firestore/documentsnapshot.h"

namespace google::firestore::v1 {
class StructuredQuery;
}

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace tivra::sync::firestore {

/// What a query selects: the documents of one collection whose fields equal given values.
struct QueryDescription {
    QString collection;
    QList<QPair<QString, QVariant>> equalities;

    /// True when the document belongs to the collection and its fields equal the filters' values.
    bool matches(const DocumentSnapshot& document) const;
    /// The query on the wire, ordered by document name.
    google::firestore::v1::StructuredQuery toStructuredQuery() const;
};

} // namespace tivra::sync::firestore

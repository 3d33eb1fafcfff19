#pragma once

#include "google/firestore/v1/query.pb.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace tivra::sync::firestore {

/// What a query selects: the documents of one collection whose fields equal given values.
struct QueryDescription {
    QString collection;
    QList<QPair<QString, QVariant>> equalities;

    /// The query on the wire, ordered by document name.
    google::firestore::v1::StructuredQuery toStructuredQuery() const;
};

} // namespace tivra::sync::firestore

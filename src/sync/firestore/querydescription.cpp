/*
 * Expresses one selection in two ways: matches() tests a document locally, and toStructuredQuery()
 * builds the request for the server. Both work from the same collection and equalities, so a new
 * kind of filter has to be added to both.
 */
#include "sync/firestore/querydescription.h"

#include "sync/firestore/valuecodec.h"

#include "google/firestore/v1/query.pb.h"

namespace tivra::sync::firestore {

namespace v1 = google::firestore::v1;

bool QueryDescription::matches(const DocumentSnapshot& document) const {
    const QString path = document.path();
    // For the collection "notes", "notes/a1" passes, while "notes/a1/parts/p2" has three slashes
    // and fails.
    if (path.count(QLatin1Char('/')) != 1 || path.section(QLatin1Char('/'), 0, 0) != collection)
        return false;
    for (const auto& equality : equalities) {
        const auto found = document.data().constFind(equality.first);
        // A missing field matches nothing, not even a filter for null.
        if (found == document.data().cend())
            return false;
        // Compare as the server does: both sides in their wire form.
        if (ValueCodec::toValue(*found).SerializeAsString() !=
            ValueCodec::toValue(equality.second).SerializeAsString())
            return false;
    }
    return true;
}

// With no equalities the query has no where clause; a single one is set directly as a field
// filter, and two or more are joined under AND.
v1::StructuredQuery QueryDescription::toStructuredQuery() const {
    v1::StructuredQuery query;
    query.add_from()->set_collection_id(collection.toStdString());
    auto fill = [](v1::StructuredQuery::FieldFilter* filter, const QPair<QString, QVariant>& equality) {
        filter->mutable_field()->set_field_path(ValueCodec::fieldPath(equality.first));
        filter->set_op(v1::StructuredQuery::FieldFilter::EQUAL);
        *filter->mutable_value() = ValueCodec::toValue(equality.second);
    };
    if (equalities.size() == 1) {
        fill(query.mutable_where()->mutable_field_filter(), equalities.first());
    } else if (equalities.size() > 1) {
        auto* composite = query.mutable_where()->mutable_composite_filter();
        composite->set_op(v1::StructuredQuery::CompositeFilter::AND);
        for (const auto& equality : equalities)
            fill(composite->add_filters()->mutable_field_filter(), equality);
    }
    auto* order = query.add_order_by();
    // "__name__" is Firestore's field path for the document name.
    order->mutable_field()->set_field_path("__name__");
    order->set_direction(v1::StructuredQuery::ASCENDING);
    return query;
}

} // namespace tivra::sync::firestore

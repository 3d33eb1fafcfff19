/*
 * Converts between Firestore's protobuf values and Qt variants, in both directions. toVariant()
 * and toData() call each other to unpack nested maps, as toValue() and fill() do to pack them, and
 * arrays recurse element by element. fieldPath() separately writes field names in the form that
 * queries need.
 */
#include "sync/firestore/valuecodec.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace tivra::sync::firestore {

namespace v1 = google::firestore::v1;

QVariant ValueCodec::toVariant(const v1::Value& value) {
    switch (value.value_type_case()) {
    case v1::Value::kStringValue:
        return QString::fromStdString(value.string_value());
    case v1::Value::kBooleanValue:
        return value.boolean_value();
    case v1::Value::kIntegerValue:
        return QVariant::fromValue<qint64>(value.integer_value());
    case v1::Value::kDoubleValue:
        return value.double_value();
    case v1::Value::kBytesValue:
        return QByteArray::fromStdString(value.bytes_value());
    case v1::Value::kTimestampValue:
        // Digits below a millisecond are cut off: 2 seconds and 345678901 nanos become 2345 ms.
        return QDateTime::fromMSecsSinceEpoch(value.timestamp_value().seconds() * 1000 +
                                                  value.timestamp_value().nanos() / 1000000,
                                              QTimeZone::utc());
    case v1::Value::kArrayValue: {
        QVariantList list;
        for (const v1::Value& element : value.array_value().values())
            list << toVariant(element);
        return list;
    }
    case v1::Value::kMapValue:
        return toData(value.map_value().fields());
    // Null, and kinds without a case above, become an invalid variant.
    default:
        return {};
    }
}

v1::Value ValueCodec::toValue(const QVariant& variant) {
    v1::Value value;
    switch (variant.typeId()) {
    case QMetaType::QString:
        value.set_string_value(variant.toString().toStdString());
        break;
    case QMetaType::Bool:
        value.set_boolean_value(variant.toBool());
        break;
    // These integer types share the one 64-bit wire kind, so the original width is not kept: an
    // int comes back as qint64.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        value.set_integer_value(variant.toLongLong());
        break;
    case QMetaType::Double:
        value.set_double_value(variant.toDouble());
        break;
    case QMetaType::QByteArray:
        value.set_bytes_value(variant.toByteArray().toStdString());
        break;
    case QMetaType::QDateTime: {
        // Splits the milliseconds into whole seconds and a rest: 2345 ms becomes 2 seconds and
        // 345000000 nanos.
        const qint64 ms = variant.toDateTime().toMSecsSinceEpoch();
        value.mutable_timestamp_value()->set_seconds(ms / 1000);
        value.mutable_timestamp_value()->set_nanos(int(ms % 1000) * 1000000);
        break;
    }
    case QMetaType::QVariantList:
        for (const QVariant& element : variant.toList())
            *value.mutable_array_value()->add_values() = toValue(element);
        break;
    case QMetaType::QVariantMap:
        fill(variant.toMap(), value.mutable_map_value()->mutable_fields());
        break;
    // An invalid variant ends up here, so a null read by toVariant() is written back as null.
    default:
        value.set_null_value(google::protobuf::NULL_VALUE);
    }
    return value;
}

// Protobuf maps have no fixed order; the result is sorted by field name.
DocumentData ValueCodec::toData(const google::protobuf::Map<std::string, v1::Value>& fields) {
    DocumentData data;
    for (const auto& [name, value] : fields)
        data.insert(QString::fromStdString(name), toVariant(value));
    return data;
}

// Adds or overwrites entries and leaves other fields already in the target alone.
void ValueCodec::fill(const DocumentData& data, google::protobuf::Map<std::string, v1::Value>* fields) {
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        (*fields)[it.key().toStdString()] = toValue(it.value());
}

// Plain names pass unchanged, while others are put in backquotes: "my field" becomes `my field`.
std::string ValueCodec::fieldPath(const QString& field) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (plain.match(field).hasMatch())
        return field.toStdString();
    QString quoted = field;
    // Backslashes are doubled first; done second, this would also double those added before
    // backquotes. The name a`b becomes `a\`b`.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('`'), QStringLiteral("\\`"));
    return (QLatin1Char('`') + quoted + QLatin1Char('`')).toStdString();
}

} // namespace tivra::sync::firestore

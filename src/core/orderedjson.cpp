#include "core/orderedjson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tivra::core {

namespace {
QByteArray quoted(const QString& text) {
    // Let QJsonDocument do the escaping, then drop the array brackets around the one string.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}
} // namespace

QByteArray toOrderedJson(const OrderedFields& fields) {
    QByteArray out = "{";
    bool first = true;
    for (const auto& [key, value] : fields) {
        if (!first)
            out += ',';
        first = false;
        out += quoted(key) + ':' + quoted(value);
    }
    out += '}';
    return out;
}

} // namespace tivra::core

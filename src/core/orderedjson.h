#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace tivra::core {

/// A JSON object of text values whose keys keep the order they were given in.
using OrderedFields = QList<std::pair<QString, QString>>;

/// Writes the fields as one compact JSON object, keys in the given order.
QByteArray toOrderedJson(const OrderedFields& fields);

} // namespace tivra::core

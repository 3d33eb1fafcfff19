#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace tivra::core {

/// A JSON object of text values whose keys keep the order they were given in.
using OrderedFields = QList<std::pair<QString, QString>>;

/// Writes the fields as one compact JSON object, keys in the given order. Besides what JSON must
/// escape, every character that could change what a terminal shows is written as \uXXXX: the C1
/// controls, DEL, the line and paragraph separators and the bidirectional controls.
QByteArray toOrderedJson(const OrderedFields& fields);

} // namespace tivra::core

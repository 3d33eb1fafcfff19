/*
 * Makes the identifiers and date texts of new records, and checks and shortens typed titles.
 */
#include "data/newrecord.h"

#include "data/textclusters.h"

#include <QUuid>

namespace tivra::data {

QString NewRecord::identifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString NewRecord::noteDate(const QDateTime& instant) {
    // Converting to UTC first is what makes the fixed "+0000" true.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString NewRecord::folderDate(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

bool NewRecord::isAcceptableTitle(const QString& name) {
    // The empty check must come first, since front() needs at least one character.
    return !name.isEmpty() && !name.front().isSpace();
}

QString NewRecord::cutTitle(const QString& typed) {
    return TextClusters::left(typed, maxTitleLength, maxTitleCodeUnits);
}

} // namespace tivra::data

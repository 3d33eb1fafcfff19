#pragma once

#include <QDateTime>
#include <QString>

namespace tivra::data {

/// How new records get their identifiers, dates and titles.
class NewRecord final {
public:
    /// The longest title a note gets, in user-perceived characters.
    static constexpr int maxTitleLength = 50;

    /// A random (version 4) UUID, 36 upper-case characters with hyphens.
    static QString identifier();
    /// The note date form of `instant`: "yyyy-MM-dd HH:mm:ss +0000" in UTC.
    static QString noteDate(const QDateTime& instant = QDateTime::currentDateTimeUtc());
    /// The folder date form of `instant`: "yyyy-MM-ddTHH:mm:ssZ" in UTC.
    static QString folderDate(const QDateTime& instant = QDateTime::currentDateTimeUtc());
    /// The first `maxTitleLength` characters of a typed name, counting grapheme clusters.
    static QString cutTitle(const QString& typed);
};

} // namespace tivra::data

#pragma once

#include <QDateTime>
#include <QString>

namespace tivra::data {

/// How new records get their identifiers, dates and titles.
class NewRecord final {
public:
    /// The longest title a note gets, in user-perceived characters.
    static constexpr int maxTitleLength = 50;
    /// The most UTF-16 code units a title keeps: room for 50 characters of up to 16 code units
    /// each (a family emoji takes 11), and a bound on characters made of endless accents.
    static constexpr int maxTitleCodeUnits = 16 * maxTitleLength;
    /// What the window shows, and the command line says, for a name no note can take.
    static inline const QString titleRefusedMessage = QStringLiteral("Please enter the note name");

    /// A random (version 4) UUID, 36 upper-case characters with hyphens.
    static QString identifier();
    /// The note date form of `instant`: "yyyy-MM-dd HH:mm:ss +0000" in UTC.
    static QString noteDate(const QDateTime& instant = QDateTime::currentDateTimeUtc());
    /// The folder date form of `instant`: "yyyy-MM-ddTHH:mm:ssZ" in UTC.
    static QString folderDate(const QDateTime& instant = QDateTime::currentDateTimeUtc());
    /// True when `name` may become a note's title: not empty and not starting with white space.
    static bool isAcceptableTitle(const QString& name);
    /// The first `maxTitleLength` characters of a typed name, counting grapheme clusters, within
    /// `maxTitleCodeUnits` code units; the rest is dropped.
    static QString cutTitle(const QString& typed);
};

} // namespace tivra::data

#include "data/imoportantfunctions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace tivra::data {

QString ImoportantFunctions::formatDate(const QString& text) {
    // Read afresh each time: QTimeZone follows `TZ`, then /etc/localtime.
    return formatDate(text, QTimeZone::systemTimeZone());
}

QString ImoportantFunctions::formatDate(const QString& text, const QTimeZone& zone) {
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}) ([+-])(\d{2})(\d{2})$)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return QStringLiteral("Invalid date");
    // Read in the date's own offset, never in local time: a wall time that local time skips (the
    // hour a clock moves forward) is still a valid date.
    const QDate day = QDate::fromString(match.captured(1).left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(match.captured(1).mid(11), QStringLiteral("HH:mm:ss"));
    if (!day.isValid() || !time.isValid())
        return QStringLiteral("Invalid date");
    const int sign = match.captured(2) == QLatin1String("-") ? -1 : 1;
    const int offset = sign * (match.captured(3).toInt() * 3600 + match.captured(4).toInt() * 60);
    const QDateTime instant(day, time, QTimeZone(offset));
    if (!instant.isValid())
        return QStringLiteral("Invalid date");

    // A zone Qt cannot read (a bare POSIX rule it does not know) is left to the C library.
    const QDateTime shown = zone.isValid() ? instant.toTimeZone(zone) : instant.toLocalTime();
    return shown.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

} // namespace tivra::data

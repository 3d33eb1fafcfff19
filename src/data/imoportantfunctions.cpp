#include "data/imoportantfunctions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace tivra::data {

QString ImoportantFunctions::formatDate(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}) ([+-])(\d{2})(\d{2})$)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return QStringLiteral("Invalid date");
    QDateTime local = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!local.isValid())
        return QStringLiteral("Invalid date");
    const int sign = match.captured(2) == QLatin1String("-") ? -1 : 1;
    const int offset = sign * (match.captured(3).toInt() * 3600 + match.captured(4).toInt() * 60);
    local.setTimeZone(QTimeZone(offset));

    QTimeZone singapore("Asia/Singapore");
    if (!singapore.isValid())
        singapore = QTimeZone(8 * 3600);
    return local.toTimeZone(singapore).toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

} // namespace tivra::data

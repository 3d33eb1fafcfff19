/*
 * Builds the text of an error's user information; QVariantMap iterates in key order, and an empty
 * map gives "{}".
 */
#include "core/error.h"

#include <QStringList>

namespace tivra::core {

QString Error::userInfoDescription() const {
    QStringList parts;
    for (auto it = userInfo.cbegin(); it != userInfo.cend(); ++it)
        parts << it.key() + QStringLiteral(" = ") + it.value().toString();
    return QLatin1Char('{') + parts.join(QStringLiteral("; ")) + QLatin1Char('}');
}

} // namespace tivra::core

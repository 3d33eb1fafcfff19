/*
 * Takes text fields from a JSON object one at a time and keeps only the first failure, so a caller
 * can take them all and check once through `result`.
 */
#include "data/recordcoding.h"

namespace tivra::data {

QString RecordDecoder::take(const QString& key) {
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd()) {
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("missing key \"%1\"").arg(key);
        return {};
    }
    if (!it->isString()) {
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("key \"%1\" is not a string").arg(key);
        return {};
    }
    return it->toString();
}

} // namespace tivra::data

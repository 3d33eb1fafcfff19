#pragma once

#include "core/result.h"

#include <QJsonObject>
#include <QString>

namespace tivra::data {

/// Reads the text fields of an encoded record, remembering the first key that is missing or
/// not a string.
class RecordDecoder final {
public:
    explicit RecordDecoder(const QJsonObject& object) : m_object(object) {}

    /// The string under `key`, or empty text (and a recorded failure) when there is none.
    QString take(const QString& key);
    /// `record` when every key taken so far held a string; otherwise a failure of `domain` naming
    /// the first key that did not.
    template <typename T> core::Result<T> result(T record, const QString& domain) const {
        if (!m_failure.isEmpty())
            return core::Result<T>::failure(core::Error::component(domain, m_failure));
        return core::Result<T>::success(std::move(record));
    }

private:
    const QJsonObject& m_object;
    QString m_failure;
};

} // namespace tivra::data

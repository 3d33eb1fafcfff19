#pragma once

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
    /// True when every key taken so far held a string; otherwise fills `error` when given.
    bool ok(QString* error) const;

private:
    const QJsonObject& m_object;
    QString m_failure;
};

} // namespace tivra::data

#pragma once

#include <QString>
#include <QVariantMap>

namespace tivra::core {

/// An error as the program reports it: a domain naming the component (or the library the failure
/// came from), a code and a description. Errors raised by the program itself use code 1.
struct Error {
    QString domain;
    int code = 1;
    QString description;
    QVariantMap userInfo;

    /// An error of this program: the component's name as domain, code 1, no user information.
    static Error component(const QString& domain, const QString& description = {}) {
        return Error{
            domain, 1, description.isEmpty() ? domain + QStringLiteral(" error 1") : description, {}};
    }
    /// The text the log shows for this error.
    QString localizedDescription() const { return description; }
    /// The user information written as "{key = value; ...}".
    QString userInfoDescription() const;
};

} // namespace tivra::core

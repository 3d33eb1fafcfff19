#pragma once

#include <QString>

class QTimeZone;

namespace tivra::data {

/// Small stateless helpers for how records are shown.
class ImoportantFunctions final {
public:
    /// A note date ("2024-05-01 09:30:05 +0000") as shown in lists, in the system's time zone (`TZ`
    /// when set, the system setting otherwise): "01-05-2024 11:30:05" in Berlin. "Invalid date" for
    /// anything else, folder dates included. The stored text is never changed.
    static QString formatDate(const QString& text);
    /// The same, shown in `zone`.
    static QString formatDate(const QString& text, const QTimeZone& zone);
};

} // namespace tivra::data

#pragma once

#include <QString>

namespace tivra::data {

/// Small stateless helpers for how records are shown.
class ImoportantFunctions final {
public:
    /// A note date ("2024-05-01 09:30:05 +0000") as shown in lists, in Singapore time
    /// ("01-05-2024 17:30:05"); "Invalid date" for anything else, folder dates included.
    static QString formatDate(const QString& text);
};

} // namespace tivra::data

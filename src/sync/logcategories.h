#pragma once

// The logging categories of this layer's components. Their lines reach the log file through
// core::Log (Log::line(lcX(), "Component", text)), written as "Component >>> text".

#include <QLoggingCategory>

namespace tivra::sync {

/// Cloud sync: the switch, the folder and note cloud stores, their listeners, the network. ("tivra.sync")
Q_DECLARE_LOGGING_CATEGORY(lcSync)
/// The cloud account: sign-in, sign-out and its tokens (never the tokens themselves). ("tivra.account")
Q_DECLARE_LOGGING_CATEGORY(lcAccount)

} // namespace tivra::sync

#pragma once

// The logging categories of this layer's components. Their lines reach the log file through
// core::Log (Log::line(lcX(), "Component", text)), written as "Component >>> text".

#include <QLoggingCategory>

namespace tivra::ui::lock {

/// The privacy lock: the launch gate, verification, unlock attempts, system authentication. ("tivra.lock")
Q_DECLARE_LOGGING_CATEGORY(lcLock)

} // namespace tivra::ui::lock

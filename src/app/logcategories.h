#pragma once

// The logging categories of this layer's components. Their lines reach the log file through
// core::Log (Log::line(lcX(), "Component", text)), written as "Component >>> text".

#include <QLoggingCategory>

namespace tivra::app {

/// The app shell: relaunch and the reset of local data. ("tivra.app")
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace tivra::app

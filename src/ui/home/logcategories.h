#pragma once

// The logging categories of this layer's components. Their lines reach the log file through
// core::Log (Log::line(lcX(), "Component", text)), written as "Component >>> text".

#include <QLoggingCategory>

namespace tivra::ui::home {

/// The home view: the sidebar, the notes list and what their actions do. ("tivra.home")
Q_DECLARE_LOGGING_CATEGORY(lcHome)

} // namespace tivra::ui::home

#pragma once

// The logging categories of this layer's components. Their lines reach the log file through
// core::Log (Log::line(lcX(), "Component", text)), written as "Component >>> text".

#include <QLoggingCategory>

namespace tivra::ui::editor {

/// The editor: its page, saving, toolbar commands and pictures. ("tivra.editor")
Q_DECLARE_LOGGING_CATEGORY(lcEditor)

} // namespace tivra::ui::editor

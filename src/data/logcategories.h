#pragma once

// The logging categories of this layer's components. Their lines reach the log file through
// core::Log (Log::line(lcX(), "Component", text)), written as "Component >>> text".

#include <QLoggingCategory>

namespace tivra::data {

/// The local store: opening, damage found or kept aside, its writer. ("tivra.store")
Q_DECLARE_LOGGING_CATEGORY(lcStore)
/// The repositories of folders, notes and Recently Deleted. ("tivra.repositories")
Q_DECLARE_LOGGING_CATEGORY(lcRepositories)

} // namespace tivra::data

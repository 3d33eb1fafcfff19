#pragma once

// The logging categories of this layer's components. Their lines reach the log file through
// core::Log (Log::line(lcX(), "Component", text)), written as "Component >>> text".

#include <QLoggingCategory>

namespace tivra::sync::firestore {

/// The Firestore client: its connection, listeners, queued writes and caches. ("tivra.firestore")
Q_DECLARE_LOGGING_CATEGORY(lcFirestore)

} // namespace tivra::sync::firestore

#pragma once

namespace tivra::sync {

/// The cloud document database client's configuration.
class CloudConfiguration final {
public:
    /// Configures the client with its defaults, before any listener starts.
    static void configureDefault();
};

} // namespace tivra::sync

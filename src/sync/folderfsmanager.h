#pragma once

namespace tivra::sync {

/// The folder cloud store: writes folder documents and listens for their changes.
class FolderFSManager final {
public:
    /// The shared store, created on first use.
    static FolderFSManager& shared();
    /// Installs the live listener on the user's documents.
    void startListening();

private:
    FolderFSManager() = default;
};

} // namespace tivra::sync

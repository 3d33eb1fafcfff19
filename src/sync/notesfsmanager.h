#pragma once

namespace tivra::sync {

/// The notes cloud store: writes notes documents and listens for their changes.
class NotesFSManager final {
public:
    /// The shared store, created on first use.
    static NotesFSManager& shared();
    /// Installs the live listener on the user's documents.
    void startListening();

private:
    NotesFSManager() = default;
};

} // namespace tivra::sync

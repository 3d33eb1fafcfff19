#pragma once

#include <memory>

namespace tivra::sync::firestore {

class ListenStream;

/// A live listener as its owner holds it. The listener keeps running while any copy exists
/// and `remove()` has not been called.
class ListenerRegistration final {
public:
    ListenerRegistration() = default;
    explicit ListenerRegistration(std::shared_ptr<ListenStream> stream);

    /// Stops the listener: nothing is delivered after this returns. Call on the main thread.
    void remove();
    /// False for a listener of an unconfigured client, which never delivers.
    bool isActive() const { return m_stream != nullptr; }
    /// Drops the listener's current stream as a lost connection would (tests of resuming).
    void dropStreamForTesting();

private:
    std::shared_ptr<ListenStream> m_stream;
};

} // namespace tivra::sync::firestore

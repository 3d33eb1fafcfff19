#pragma once

namespace tivra::core {

/// A crashing process of ours leaves no core file: its memory holds note text, the account's
/// tokens and, while one is typed, the PIN. Both programs turn core dumps off first thing.
class CoreDumps final {
public:
    /// Sets the core file size limit to 0 (children inherit it) and marks the process as not
    /// dumpable, which also keeps other processes of the user from reading its memory. Returns
    /// false when either could not be done; the process goes on either way.
    static bool turnOff();
};

} // namespace tivra::core

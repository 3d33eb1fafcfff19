#pragma once

namespace tivra::ui::lock {

/// What a PIN or pattern lock screen is put up for.
enum class LockScreenUse {
    /// The lock of the window: the screen raises and lowers the shared state's lock-screen flags.
    Unlock,
    /// A check of the lock configured now, before it is turned off or changed: the screen leaves
    /// the lock-screen flags alone and only reports its outcome.
    Verify,
};

} // namespace tivra::ui::lock

#pragma once

#include <functional>

namespace tivra::core {

/// Runs a block later on the main thread, after every block queued before it.
/// Safe to call from any thread; needs a running QCoreApplication to execute.
void performOnMain(std::function<void()> block);

/// Runs a block on the main thread after `milliseconds`.
void performOnMainAfter(int milliseconds, std::function<void()> block);

} // namespace tivra::core

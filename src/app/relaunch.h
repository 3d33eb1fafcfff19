#pragma once

#include <functional>

namespace tivra::app {

/// Starts a new instance of this executable with the same arguments and environment, then
/// asks this one to quit. The outcome of the start is not awaited.
void relaunchApplication();

/// Ends the application (the event loop quits).
void terminateApplication();

/// Replaces what `relaunchApplication` and `terminateApplication` do, for tests that rebuild the
/// window instead of starting a process; empty functions restore the real operations.
void setApplicationExitHandlers(std::function<void()> relaunch, std::function<void()> terminate);

} // namespace tivra::app

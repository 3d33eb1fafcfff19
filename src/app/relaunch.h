#pragma once

namespace tivra::app {

/// Starts a new instance of this executable with the same arguments and environment, then
/// asks this one to quit. The outcome of the start is not awaited.
void relaunchApplication();

} // namespace tivra::app

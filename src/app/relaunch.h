#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace tivra::app {

/// The environment variable that tells a new instance it was started by a relaunch: it holds the
/// process id of the instance that is ending.
inline constexpr const char* relaunchVariable = "TIVRA_NOTE_RELAUNCHED_BY";

/// How long a relaunched instance waits at most for the ending one to let go of the profile.
inline constexpr std::chrono::seconds relaunchProfileWait{30};

/// Starts a new instance of this executable with the same arguments and environment (plus
/// `relaunchVariable`), then ends this one: every event loop returns, whatever windows or dialogs
/// are open. The new instance takes the profile once this one has let go of it. The outcome of
/// the start is not awaited.
void relaunchApplication();

/// Ends the application: every event loop returns, whatever windows or dialogs are open.
void terminateApplication();

/// True when this process was started by `relaunchApplication`; the mark is removed from the
/// environment on the first call, so that processes this one starts do not inherit it.
bool wasRelaunched();

/// Replaces what `relaunchApplication` and `terminateApplication` do, for tests that rebuild the
/// window instead of starting a process; empty functions restore the real operations.
void setApplicationExitHandlers(std::function<void()> relaunch, std::function<void()> terminate);

/// Makes `relaunchApplication` start `program` instead of this executable, for tests that run
/// the window in their own process; empty restores this executable.
void setRelaunchProgram(const QString& program);

} // namespace tivra::app

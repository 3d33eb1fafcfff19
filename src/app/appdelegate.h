#pragma once

class QMenuBar;

namespace tivra::app {

/// The application delegate: trims the main menu once launching has finished.
class AppDelegate final {
public:
    /// Removes the top-level "Help", "File", "View" and "Window" menus when present.
    void applicationDidFinishLaunching(QMenuBar* mainMenu);
    /// Nothing to do: every write is already saved.
    void applicationWillTerminate() {}
};

} // namespace tivra::app

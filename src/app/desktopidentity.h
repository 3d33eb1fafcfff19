#pragma once

#include <QString>

namespace tivra::app {

/// How the desktop knows this program. One reverse-DNS application id names the desktop entry
/// (`<id>.desktop`), the themed icon and the AppStream metainfo the package installs; the window
/// carries it too, so that the launcher ties the running window to its entry and its icon.
class DesktopIdentity final {
public:
    /// The application id, as the package's files are named.
    static QString applicationId();
    /// Sets the desktop file name of the running application and its window icon (the installed
    /// theme icon of that name, or the logo built into the program when no theme has it).
    /// Call after the QApplication has been made.
    static void apply();
};

} // namespace tivra::app

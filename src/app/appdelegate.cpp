/*
 * Removes four top-level menus, found by title, from the menu bar it is given; a null bar is left
 * alone.
 */
#include "app/appdelegate.h"

#include <QAction>
#include <QMenuBar>

namespace tivra::app {

void AppDelegate::applicationDidFinishLaunching(QMenuBar* mainMenu) {
    if (!mainMenu)
        return;
    for (const char* title : {"Help", "File", "View", "Window"}) {
        const auto actions = mainMenu->actions();
        for (QAction* action : actions) {
            // The match is exact: "&File" would stay.
            if (action->text() == QLatin1String(title)) {
                mainMenu->removeAction(action);
                break;
            }
        }
    }
}

} // namespace tivra::app

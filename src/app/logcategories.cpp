/*
 * Defines the category under which the app shell's lines are logged.
 */
#include "app/logcategories.h"

namespace tivra::app {

Q_LOGGING_CATEGORY(lcApp, "tivra.app")

} // namespace tivra::app

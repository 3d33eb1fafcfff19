/*
 * Defines the object behind lcLock, under the name "tivra.lock".
 */
#include "ui/lock/logcategories.h"

namespace tivra::ui::lock {

Q_LOGGING_CATEGORY(lcLock, "tivra.lock")

} // namespace tivra::ui::lock

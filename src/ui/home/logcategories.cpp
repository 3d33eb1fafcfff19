/*
 * Gives the category declared in the header its single definition.
 */
#include "ui/home/logcategories.h"

namespace tivra::ui::home {

Q_LOGGING_CATEGORY(lcHome, "tivra.home")

} // namespace tivra::ui::home

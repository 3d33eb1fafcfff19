/*
 * Defines the sync layer's two logging categories under their rule names.
 */
#include "sync/logcategories.h"

namespace tivra::sync {

Q_LOGGING_CATEGORY(lcSync, "tivra.sync")
Q_LOGGING_CATEGORY(lcAccount, "tivra.account")

} // namespace tivra::sync

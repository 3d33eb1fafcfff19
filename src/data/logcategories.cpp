/*
 * Defines the store and repository logging categories once, for every includer to share.
 */
#include "data/logcategories.h"

namespace tivra::data {

Q_LOGGING_CATEGORY(lcStore, "tivra.store")
Q_LOGGING_CATEGORY(lcRepositories, "tivra.repositories")

} // namespace tivra::data

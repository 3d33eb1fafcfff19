/*
 * Defines the logging category that the header declares, once for the program.
 */
#include "sync/firestore/logcategories.h"

namespace tivra::sync::firestore {

Q_LOGGING_CATEGORY(lcFirestore, "tivra.firestore")

} // namespace tivra::sync::firestore

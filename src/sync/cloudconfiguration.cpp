#include "sync/cloudconfiguration.h"

#include "sync/firestore/client.h"

namespace tivra::sync {

void CloudConfiguration::configureDefault() {
    firestore::Client::configureDefault();
}

} // namespace tivra::sync

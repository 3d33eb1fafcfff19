#include "sync/cloudconfiguration.h"

namespace tivra::sync {

void CloudConfiguration::configureDefault() {
    // The cloud client is not part of this build yet: the app works on the local store only.
}

} // namespace tivra::sync

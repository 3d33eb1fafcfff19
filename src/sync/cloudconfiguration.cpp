#include "sync/cloudconfiguration.h"

#include "sync/cloudaccount.h"
#include "sync/firestore/client.h"

namespace tivra::sync {

void CloudConfiguration::configureDefault() {
    firestore::Client::configureDefault();
    // The signed-in account's ID token goes with every call as bearer, renewed before it expires.
    CloudAccount::shared().keepIdTokenFresh(
        [](const QString& idToken) { firestore::Client::shared().setIdToken(idToken); });
}

} // namespace tivra::sync

#include "data/persistencecontroller.h"

#include "core/profile.h"

namespace tivra::data {

PersistenceController& PersistenceController::shared() {
    static PersistenceController* controller = [] {
        core::Error error;
        auto context = StoreContext::open(core::Profile::dataFile(storeName + QStringLiteral(".sqlite")),
                                          QStringLiteral("CREATE TABLE IF NOT EXISTS Item (timestamp REAL);"),
                                          {QStringLiteral("Item")}, &error);
        if (!context)
            qFatal("Unresolved error %s, %s", qPrintable(error.localizedDescription()),
                   qPrintable(error.userInfoDescription()));
        return new PersistenceController(std::move(context));
    }();
    return *controller;
}

PersistenceController::PersistenceController(std::unique_ptr<StoreContext> context)
    : m_context(std::move(context)) {}

} // namespace tivra::data

/*
 * Opens the `Item` store on the first call of `shared` and holds its context until the program
 * ends. A damaged file is moved aside and a new one opened in its place; when that fails too, a
 * store in memory takes over, so the failure is logged and does not end the program.
 */
#include "data/persistencecontroller.h"

#include "core/damagedfile.h"
#include "core/log.h"
#include "core/profile.h"
#include "data/logcategories.h"
#include "data/storeschema.h"

namespace tivra::data {

PersistenceController& PersistenceController::shared() {
    static PersistenceController* controller = [] {
        const QString path = core::Profile::dataFile(storeName + QStringLiteral(".sqlite"));
        // Its layout's versions, as the notes store's (see StoreSchema::notes() on adding one).
        static const StoreSchema layout(
            {{1, QStringLiteral("CREATE TABLE IF NOT EXISTS Item (timestamp REAL);")}});
        // The context is given a pointer, so the layout is static and outlives this initializer.
        const StoreSchema* schema = &layout;
        const QStringList entities{QStringLiteral("Item")};
        core::Error error;
        QString kept;
        // The handler writes the new path of the damaged file to `kept`, which decides below
        // whether a second try makes sense.
        auto context = StoreContext::open(
            path, schema, entities, &error, StoreContext::Access::ReadWrite, [&](const core::Error&) {
                const core::Result<QString> moved = core::DamagedFile::keepAside(path);
                if (moved.isSuccess())
                    kept = moved.value();
                core::Log::line(lcStore(), QStringLiteral("PersistenceController"),
                                moved.isSuccess()
                                    ? QStringLiteral("Damaged store kept as %1").arg(kept)
                                    : QStringLiteral("Damaged store %1 could not be kept aside: %2")
                                          .arg(path, moved.error().localizedDescription()));
            });
        // Only after the file was really moved: otherwise the same path would lead to the same
        // file again.
        if (!context && !kept.isEmpty())
            context = StoreContext::open(path, schema, entities, &error);
        if (!context) {
            // Nothing reads this store: the program goes on without its file.
            core::Log::line(lcStore(), QStringLiteral("Unresolved error %1, %2")
                                           .arg(error.localizedDescription(), error.userInfoDescription()));
            // What is written here is lost when the program ends.
            context = StoreContext::open(QStringLiteral(":memory:"), schema, entities, &error);
        }
        return new PersistenceController(std::move(context));
    }();
    return *controller;
}

PersistenceController::PersistenceController(std::unique_ptr<StoreContext> context)
    : m_context(std::move(context)) {}

} // namespace tivra::data

#pragma once

#include "data/storecontext.h"

#include <memory>

namespace tivra::data {

/// Owns the template store "Tivra_Notes_mac" with its one entity `Item` (a `timestamp`).
/// It is opened at start-up and otherwise left alone.
class PersistenceController final {
public:
    static inline const QString storeName = QStringLiteral("Tivra_Notes_mac");

    /// The shared controller. The first call opens the store; a store that cannot be opened
    /// stops the program with "Unresolved error " and the reason.
    static PersistenceController& shared();

    StoreContext& container() { return *m_context; }

private:
    explicit PersistenceController(std::unique_ptr<StoreContext> context);
    std::unique_ptr<StoreContext> m_context;
};

} // namespace tivra::data

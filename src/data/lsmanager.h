#pragma once

#include "core/error.h"
#include "data/storecontext.h"

#include <functional>
#include <memory>
#include <optional>

namespace tivra::data {

/// Owns the local store "tivra_notes_cd" (folders and notes) and its one object context.
class LSManager final {
public:
    /// The store's name; its file is "tivra_notes_cd.sqlite" in the profile directory.
    static inline const QString storeName = QStringLiteral("tivra_notes_cd");

    /// The shared manager. The first call opens the store; a store that cannot be opened stops
    /// the program with "Unable to load LSManager >>>> " and the reason.
    static LSManager& shared();

    /// The main-thread object context every repository uses.
    StoreContext& viewContext() { return *m_context; }

    using ResetCompletion = std::function<void(bool, std::optional<core::Error>)>;
    /// Deletes every folder and note, then removes every setting. The completion runs once, on
    /// the main thread, later. A failure stops at once and leaves the settings untouched.
    void resetLocalStore(ResetCompletion completion);

    /// The path of the store file in the profile directory.
    static QString storePath();
    /// The tables and indexes of the store.
    static QString schema();

private:
    explicit LSManager(std::unique_ptr<StoreContext> context);
    std::unique_ptr<StoreContext> m_context;
};

} // namespace tivra::data

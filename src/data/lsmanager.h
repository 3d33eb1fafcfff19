#pragma once

#include "core/result.h"
#include "data/storecontext.h"

#include <memory>

namespace tivra::data {

/// Owns the local store "tivra_notes_cd" (folders and notes) and its one object context.
class LSManager final {
public:
    /// The store's name; its file is "tivra_notes_cd.sqlite" in the profile directory.
    static inline const QString storeName = QStringLiteral("tivra_notes_cd");

    /// How the shared manager opens the store.
    enum class Opening {
        /// The app: a damaged store (not a database, or damaged pages found while opening) is
        /// kept aside as "tivra_notes_cd.sqlite.damaged-YYYYMMDD-HHMMSS" and an empty one is
        /// started; a store that cannot be opened at all is replaced, for this run only, by an
        /// empty one in memory, and so is one that cannot be brought up to date (a copy of it is
        /// kept, see StoreContext::open) or was written by a newer version, whose file stays as it
        /// is. Either way `openingNotice` says what happened.
        RecoverDamage,
        /// A command that writes: the store's integrity is checked first; damage (found while
        /// opening or by the check) or any other failure is reported and nothing changes. A store
        /// of an earlier layout is brought up to date.
        ReportDamage,
        /// A command that only reads: as ReportDamage, and nothing is written in the profile (a
        /// store of an earlier layout is read as it is).
        ReadOnly,
    };

    /// Opens the shared manager's store; call it before the first `shared()`. False with `error`
    /// filled when the store could not be opened (never with RecoverDamage).
    static bool open(Opening opening, core::Error* error);
    /// The shared manager. The first call opens the store with RecoverDamage unless `open` did.
    static LSManager& shared();
    /// What the window tells the user about the opening of the store (which damaged file was kept
    /// where); empty when it opened normally.
    static QString openingNotice();

    /// True when the store's file cannot be written (SQLite opened it read-only): the notes can
    /// be read, every write fails. `openingNotice` says so.
    bool isReadOnly() const { return m_context->isReadOnly(); }
    /// `isReadOnly()` of the shared manager, without opening the store when nothing has yet:
    /// false then.
    static bool sharedIsReadOnly();

    /// Checks the store's integrity on a worker with a read connection of its own, without holding
    /// up the main thread. On damage, on the main thread: every later write is refused (the store
    /// is no longer written in this run), the damage is logged, and the store is marked so that
    /// the next start keeps it aside as a damaged store and starts an empty one. `done` gets
    /// success, or the failure (a damage when `StoreContext::isDamage` holds for it). A store in
    /// memory is not checked.
    void checkIntegrityInBackground(core::Completion<void> done);
    /// The file whose presence tells the next start that the store was found damaged.
    static QString damageMarkPath();

    /// The main-thread object context every repository uses.
    StoreContext& viewContext() { return *m_context; }

    /// Deletes every folder and note (Recently Deleted too), then removes every setting. The completion runs
    /// once, on the main thread, later. A failure stops at once and leaves the settings untouched.
    void resetLocalStore(core::Completion<void> completion);

    /// The path of the store file in the profile directory.
    static QString storePath();

private:
    explicit LSManager(std::unique_ptr<StoreContext> context);
    std::unique_ptr<StoreContext> m_context;
};

} // namespace tivra::data

#pragma once

#include "core/result.h"
#include "data/pendingchanges.h"

#include <QString>

#include <functional>

namespace tivra::data {

class StoreContext;

/// How a repository ends its operations: every completion after the store work runs in a later
/// main-queue block, and a saved write goes either to the cloud store or to the shared state.
class WriteFinisher final {
public:
    /// After a successful save, on the main queue: `announce` emits the repository's change signal
    /// (once), then the completion gets a success carrying true, whatever the cloud does later
    /// (the window always shows what is stored). When `sync` is true the change was recorded as
    /// pending and `sendPending` (when given) is asked to send it.
    static void finish(bool sync, std::function<void()> announce, std::function<void()> sendPending,
                       core::Completion<bool> completion);

    /// `finish` for a caller already on the main queue: announces, completes and sends now.
    static void finishNow(bool sync, const std::function<void()>& announce,
                          const std::function<void()>& sendPending, const core::Completion<bool>& completion);

    /// Records the pending cloud change of a user's write (`sync` true) in the context's pending
    /// changes, to be saved with the write; nothing when `sync` is false (a change that came from
    /// the cloud).
    static bool recordPending(StoreContext& context, bool sync, const QString& entity, const QString& id,
                              PendingKind kind, core::Error* error);

    /// The `sendPendingChanges` call of `store`; none when `store` is null.
    template <typename Store> static std::function<void()> sender(Store* store) {
        if (!store)
            return {};
        return [store] { store->sendPendingChanges(); };
    }

    /// Hands a failure to `completion` on the main queue.
    template <typename T>
    static void failLater(const core::Error& error, const core::Completion<T>& completion);

    /// Hands a success to `completion` on the main queue.
    template <typename T> static void succeedLater(T value, const core::Completion<T>& completion);

private:
    static void later(std::function<void()> block);
};

template <typename T>
void WriteFinisher::failLater(const core::Error& error, const core::Completion<T>& completion) {
    later([error, completion] { completion(core::Result<T>::failure(error)); });
}

template <typename T> void WriteFinisher::succeedLater(T value, const core::Completion<T>& completion) {
    later([value = std::move(value), completion] { completion(core::Result<T>::success(value)); });
}

} // namespace tivra::data

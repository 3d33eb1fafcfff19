#pragma once

#include "data/result.h"

#include <QString>

#include <functional>

namespace tivra::data {

/// How a repository ends its operations: every completion after the store work runs in a later
/// main-queue block, and a saved write goes either to the cloud store or to the shared state.
class WriteFinisher final {
public:
    /// Hands `cloudCall` the completion, or null when no cloud store is registered.
    using CloudCall = std::function<void(Completion<bool>)>;

    /// After a successful save, on the main queue: reads `cloudSyncActive`; when it and `sync`
    /// are true, makes `cloudCall`, which reports to `completion`. Otherwise posts
    /// `notification` and completes with a success carrying true. `component` names the
    /// repository in the log.
    static void finish(const QString& component, bool sync, const QString& notification, CloudCall cloudCall,
                       Completion<bool> completion);

    /// The cloud call of a write, `call(*store, completion)`; none when `store` is null.
    template <typename Store, typename Call>
    static CloudCall cloudCall(Store* store, Call call) {
        if (!store)
            return {};
        return [store, call = std::move(call)](Completion<bool> done) { call(*store, std::move(done)); };
    }

    /// Hands a failure to `completion` on the main queue.
    template <typename T>
    static void failLater(const core::Error& error, const Completion<T>& completion);

    /// Hands a success to `completion` on the main queue.
    template <typename T>
    static void succeedLater(T value, const Completion<T>& completion);

private:
    static void later(std::function<void()> block);
};

template <typename T>
void WriteFinisher::failLater(const core::Error& error, const Completion<T>& completion) {
    later([error, completion] { completion(Result<T>::failure(error)); });
}

template <typename T>
void WriteFinisher::succeedLater(T value, const Completion<T>& completion) {
    later([value = std::move(value), completion] { completion(Result<T>::success(value)); });
}

} // namespace tivra::data

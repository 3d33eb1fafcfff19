#pragma once

#include "core/result.h"
#include "sync/cloudchangefeed.h"
#include "sync/cloudrecordstore.h"

#include <functional>
#include <optional>

namespace tivra::sync {

/// How a cloud record store reaches the repository of one kind of record (`Record` is
/// FolderModel or Note, with `encoded()`). Every call is made on the main thread and changes
/// nothing in the cloud; the repository announces what it changes, once.
template <typename Record> struct RepositoryBinding {
    std::function<void(const QString& id, core::Completion<std::optional<Record>>)> fetch;
    /// Takes a delivered record in with one trip to the store: stores it when no record of its id
    /// is, overwrites what a delivery may change of the stored one when that differs and the
    /// second argument is true, and leaves it otherwise. Completes with whether the stored record
    /// now holds what the document carries.
    std::function<void(const Record&, bool overwrite, core::Completion<bool>)> takeIn;
    std::function<void(const Record&, core::Completion<bool>)> remove;
    /// The `cloudSyncActive` setting.
    std::function<bool()> cloudSync;
    /// The record of a document's fields, its sealed fields already opened.
    std::function<Record(const firestore::DocumentData&)> fromFields;

    /// The stored record of an id, encoded.
    auto localFetch() const {
        return [fetch = fetch](const QString& id, core::Completion<std::optional<core::OrderedFields>> done) {
            fetch(id, [done](const core::Result<std::optional<Record>>& stored) {
                using Fields = std::optional<core::OrderedFields>;
                if (!stored.isSuccess())
                    return done(core::Result<Fields>::failure(stored.error()));
                done(core::Result<Fields>::success(stored.value() ? Fields(stored.value()->encoded())
                                                                  : Fields()));
            });
        };
    }

    /// Takes one delivered document into the repository. A listener's first delivery lists every
    /// document as added, also those this machine already holds: one changed elsewhere while this
    /// machine was not listening is taken over as a modification is (an added one only with cloud
    /// sync on). Records missing from the cloud are kept. `done` is told whether the stored record
    /// now holds what the document carries.
    auto applier() const {
        return [binding = *this](firestore::DocumentChange::Type type, const firestore::DocumentData& fields,
                                 std::function<void(bool holds)> done) {
            const Record record = binding.fromFields(fields);
            if (type == firestore::DocumentChange::Type::Removed)
                return binding.remove(record, [done](const core::Result<bool>&) { done(false); });
            const bool overwrite = type == firestore::DocumentChange::Type::Modified || binding.cloudSync();
            binding.takeIn(record, overwrite, [done](const core::Result<bool>& holds) {
                done(holds.isSuccess() && holds.value());
            });
        };
    }
};

} // namespace tivra::sync

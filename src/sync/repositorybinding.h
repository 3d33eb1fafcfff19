#pragma once

#include "core/mainqueue.h"
#include "core/notificationcenter.h"
#include "core/result.h"
#include "sync/cloudchangefeed.h"
#include "sync/cloudrecordstore.h"

#include <functional>
#include <optional>

namespace tivra::sync {

/// How a cloud record store reaches the repository of one kind of record (`Record` is
/// FolderModel or Note, with `encoded()`). Every call is made as a block on the repository
/// context's queue, like every other caller's, and changes nothing in the cloud.
template <typename Record> struct RepositoryBinding {
    std::function<void(const QString& id, core::Completion<std::optional<Record>>)> fetch;
    std::function<void(const Record&, core::Completion<bool>)> add;
    /// Takes over what a document may change of a stored record.
    std::function<void(const Record&, core::Completion<bool>)> takeOver;
    std::function<void(const Record&, core::Completion<bool>)> remove;
    /// True when a document's record differs from the stored one in what `takeOver` changes.
    std::function<bool(const Record& stored, const Record& delivered)> differs;
    /// The `cloudSyncActive` setting.
    std::function<bool()> cloudSync;
    /// The record of a document's fields, its sealed fields already opened.
    std::function<Record(const firestore::DocumentData&)> fromFields;
    QString addedNotification;
    QString modifiedNotification;
    QString removedNotification;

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
            auto notify = [done](const QString& name, bool holds) -> core::Completion<bool> {
                return [name, done, holds](const core::Result<bool>& result) {
                    core::NotificationCenter::defaultCenter().post(name);
                    done(holds && result.isSuccess());
                };
            };
            core::performOnMain([binding, type, record, notify] {
                if (type == firestore::DocumentChange::Type::Removed)
                    return binding.remove(record, notify(binding.removedNotification, false));
                binding.fetch(record.id, [binding, type, record,
                                          notify](const core::Result<std::optional<Record>>& stored) {
                    const bool isStored = stored.isSuccess() && stored.value();
                    const bool differs = isStored && binding.differs(*stored.value(), record);
                    const bool takesOver =
                        differs && (type == firestore::DocumentChange::Type::Modified || binding.cloudSync());
                    const QString unchanged = type == firestore::DocumentChange::Type::Modified
                                                  ? binding.modifiedNotification
                                                  : binding.addedNotification;
                    core::performOnMain([binding, record, notify, takesOver, isStored, differs, unchanged,
                                         fetched = stored.isSuccess()] {
                        if (takesOver)
                            binding.takeOver(record, notify(binding.modifiedNotification, true));
                        else if (isStored)
                            notify(unchanged, !differs)(core::Result<bool>::success(true));
                        else
                            binding.add(record, notify(binding.addedNotification, fetched));
                    });
                });
            });
        };
    }

    /// Tells that a delivered document changes nothing, its record holding what it carries
    /// already: posts what taking it in would have posted.
    auto confirmer() const {
        return [added = addedNotification, modified = modifiedNotification](
                   firestore::DocumentChange::Type type, std::function<void()> done) {
            core::performOnMain(
                [name = type == firestore::DocumentChange::Type::Modified ? modified : added, done] {
                    core::NotificationCenter::defaultCenter().post(name);
                    done();
                });
        };
    }
};

} // namespace tivra::sync
